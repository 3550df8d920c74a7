# The second compiler: test.sh builds the library and the unit tests with it
# in build-clang, so that the code stays standard C++ that both accept.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
