/*
 * Checks the kernel's own printf-style formatter against the C library where both must agree, and
 * against fixed texts where they differ. Two wrappers run the same format text through each
 * formatter into equal buffers. Other tests call the core and the integer functions with a
 * collecting sink, which shows both the returned error and the bytes written before it. The rest
 * covers the bounded buffer sinks, the string copy and floating-point values that have no usable
 * digits.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "kernel/format.h"

namespace {

// The attribute makes the compiler check the arguments from the second on against the text in the
// first. GCC accepts it in this position on a declaration but not on a definition, so the two are
// separate.
std::string Format(const char* FormatText, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* FormatText, ...) {
  char Buffer[256];
  va_list Args;
  va_start(Args, FormatText);
  // The status is dropped, so a refused conversion shows up only as a shorter text. Expected
  // results must fit in 255 characters and the terminator.
  Zvm_Format_VsnPrintF(Buffer, sizeof Buffer, FormatText, Args);
  va_end(Args);
  return Buffer;
}

std::string Reference(const char* FormatText, ...) __attribute__((format(printf, 1, 2)));
std::string Reference(const char* FormatText, ...) {
  char Buffer[256];
  va_list Args;
  va_start(Args, FormatText);
  std::vsnprintf(Buffer, sizeof Buffer, FormatText, Args);
  va_end(Args);
  return Buffer;
}

// Hidden from the compiler's format checks, which warn about a null %s.
const char* NullText() {
  // The pointer itself is volatile, so the compiler has to read it and cannot assume that it is
  // null.
  static const char* volatile Null = nullptr;
  return Null;
}

// Formats a text the compiler must not check (bad conversions on purpose).
Zvm_Error Unchecked(Zvm_FormatSink Sink, void* Context, const char* FormatText, ...) {
  va_list Args;
  va_start(Args, FormatText);
  // Kept in a local so that va_end runs before the function returns.
  Zvm_Error Result = Zvm_Format_Core(Sink, Context, FormatText, Args);
  va_end(Args);
  return Result;
}

// Never fails, so an error seen by a test that uses it comes from the formatter and not from the
// sink.
Zvm_Error Collect(const char* Bytes, int32_t Count, void* Context) {
  static_cast<std::string*>(Context)->append(Bytes, static_cast<size_t>(Count));
  return 0;
}

// Conversions where the formatter and the C library must agree.
TEST(Format, AgreesWithTheCLibrary) {
  struct Case {
    std::string Ours;
    std::string Theirs;
  };
  // The floating-point inputs are exact in binary at the digits printed, such as 0.0625 with four
  // decimals, so no case depends on how either side rounds. A negative star width means left
  // alignment: -6 with 12 gives "12", four spaces and the bar.
  const Case Cases[] = {
      {Format("%d", 42), Reference("%d", 42)},
      {Format("%5d", 42), Reference("%5d", 42)},
      {Format("%-5d|", 42), Reference("%-5d|", 42)},
      {Format("%05d", 42), Reference("%05d", 42)},
      {Format("%05d", -42), Reference("%05d", -42)},
      {Format("%+d %+d", 7, -7), Reference("%+d %+d", 7, -7)},
      {Format("% d % d", 7, -7), Reference("% d % d", 7, -7)},
      {Format("%d", INT32_MIN), Reference("%d", INT32_MIN)},
      {Format("%u", 4294967295u), Reference("%u", 4294967295u)},
      {Format("%x %X", 0xBEEFu, 0xBEEFu), Reference("%x %X", 0xBEEFu, 0xBEEFu)},
      {Format("%#x", 255u), Reference("%#x", 255u)},
      {Format("%#o", 8u), Reference("%#o", 8u)},
      {Format("%o", 8u), Reference("%o", 8u)},
      {Format("%08X", 0x1234u), Reference("%08X", 0x1234u)},
      {Format("%*d", 6, 12), Reference("%*d", 6, 12)},
      {Format("%*d|", -6, 12), Reference("%*d|", -6, 12)},
      {Format("%c%c", 'o', 'k'), Reference("%c%c", 'o', 'k')},
      {Format("%s and %s", "this", "that"), Reference("%s and %s", "this", "that")},
      {Format("100%%"), Reference("100%%")},
      {Format("%f", 1.5), Reference("%f", 1.5)},
      {Format("%.2f", 3.25), Reference("%.2f", 3.25)},
      {Format("%.3f", -0.125), Reference("%.3f", -0.125)},
      {Format("%10.2f", 2.5), Reference("%10.2f", 2.5)},
      {Format("%.1f", 123456789.0), Reference("%.1f", 123456789.0)},
      {Format("%.4f", 0.0625), Reference("%.4f", 0.0625)},
  };
  for (const Case& C : Cases) EXPECT_EQ(C.Ours, C.Theirs);
}

// Where the formatter deliberately differs from the C library.
TEST(Format, DeliberateDifferences) {
  const char* Binary = "%b";  // not every compiler's printf check knows it
  EXPECT_EQ(Format(Binary, 5u), "101");               // binary conversion
  EXPECT_EQ(Format("%s", NullText()), "(null)");
  EXPECT_EQ(Format("%8s|", "ab"), "ab|");              // width ignored for strings
  EXPECT_EQ(Format("%.1s|", "abc"), "abc|");           // precision ignored for strings
  EXPECT_EQ(Format("%5c|", 'a'), "a|");                // width ignored for characters
  // For this line and the four after it the C library would print 2, 0XFF, 0, 0 and 005.
  EXPECT_EQ(Format("%.0f", 2.5), "2.500000");          // precision 0 means 6
  EXPECT_EQ(Format("%#X", 255u), "0xFF");              // prefix is always "0x"
  EXPECT_EQ(Format("%#x", 0u), "0x0");                 // also for zero
  EXPECT_EQ(Format("%#o", 0u), "00");                  // octal always gets one more digit
  EXPECT_EQ(Format("%.3d", 5), "5");                   // no precision for integers
}

TEST(Format, RefusesLengthModifiersAndUnknownConversionsAfterTheTextBefore) {
  std::string Out;
  EXPECT_EQ(Unchecked(Collect, &Out, "value %ld", 5L), -1018);
  // Text ahead of the bad conversion has already reached the sink and is not taken back, so a
  // caller that needs all or nothing must discard it on an error.
  EXPECT_EQ(Out, "value ");
  Out.clear();
  EXPECT_EQ(Unchecked(Collect, &Out, "%q"), -1018);
  // A percent sign at the very end counts as an unknown conversion, not as literal text.
  EXPECT_EQ(Unchecked(Collect, &Out, "end %"), -1018);
  EXPECT_EQ(Unchecked(nullptr, &Out, "x"), -1023);
  EXPECT_EQ(Unchecked(Collect, &Out, nullptr), -1023);
}

TEST(Format, IntegerLimits) {
  std::string Out;
  EXPECT_EQ(Zvm_Format_Integer(Collect, &Out, 5, 17, 0, 0, ' ', 0), -1018);
  EXPECT_EQ(Zvm_Format_Integer(Collect, &Out, 5, 1, 0, 0, ' ', 0), -1018);
  // Width 32 is refused and 31 is the largest accepted, which gives 30 spaces and the digit below.
  EXPECT_EQ(Zvm_Format_Integer(Collect, &Out, 5, 10, 32, 0, ' ', 0), -1018);
  EXPECT_EQ(Zvm_Format_Integer(Collect, &Out, 5, 10, 31, 0, ' ', 0), 0);
  EXPECT_EQ(Out, std::string(30, ' ') + "5");
  Out.clear();
  // A negative base selects lower-case digits: -255 in base -16 is a minus sign followed by ff.
  EXPECT_EQ(Zvm_Format_SignedInteger(Collect, &Out, -255, -16, 0, ' ', 0), 0);
  EXPECT_EQ(Out, "-ff");
}

TEST(Format, BufferSinkRefusesAPieceThatDoesNotFitWhole) {
  char Buffer[10];
  // Nine characters and the terminator fill the ten bytes exactly.
  Zvm_Format_SnPrintF(Buffer, sizeof Buffer, "%s", "123456789");
  EXPECT_STREQ(Buffer, "123456789");
  // "ab" is stored first; the ten-character argument then exceeds the space left and is refused
  // whole, with the text still terminated.
  Zvm_Format_SnPrintF(Buffer, sizeof Buffer, "ab%s", "0123456789");
  EXPECT_STREQ(Buffer, "ab");

  // Capacity 4, starting at position 0. The plain sink refuses five bytes and leaves the position
  // alone, while the truncating one stores four and still returns the error.
  Zvm_FormatBuffer Sink{Buffer, 4, 0};
  EXPECT_EQ(Zvm_Format_BufferSink("abcde", 5, &Sink), -1020);
  EXPECT_EQ(Sink.Position, 0);
  EXPECT_EQ(Zvm_Format_BufferSinkTruncating("abcde", 5, &Sink), -1020);
  EXPECT_EQ(Sink.Position, 4);
  // The text takes up the whole capacity, so it is compared by length and not by a terminator.
  EXPECT_EQ(std::string(Buffer, 4), "abcd");
}

TEST(Format, CopyString) {
  char Target[4] = {'x', 'x', 'x', 'x'};
  // The size counts the terminator, so 4 leaves room for three characters, and the result is the
  // number copied.
  EXPECT_EQ(Zvm_Format_CopyString(Target, "abcdef", 4), 3);
  EXPECT_STREQ(Target, "abc");
  // A null source still writes an empty string, so the target does not keep its old text.
  EXPECT_EQ(Zvm_Format_CopyString(Target, nullptr, 4), 0);
  EXPECT_STREQ(Target, "");
  EXPECT_EQ(Zvm_Format_CopyString(nullptr, "a", 4), 0);
  EXPECT_EQ(Zvm_Format_CopyString(Target, "a", 0), 0);
}

// Values without fraction digits (not-a-number, infinities, values past the
// 64-bit integer part) print the saturated integer part and zero decimals
// instead of converting them to an integer, which would be undefined.
TEST(Format, FloatsWithoutDigitsStayDefined) {
  const double Infinity = std::numeric_limits<double>::infinity();
  // The saturated value 18000000000000000000 still fits an unsigned 64-bit integer, whose maximum
  // is 18446744073709551615.
  EXPECT_EQ(Format("%f", std::numeric_limits<double>::quiet_NaN()), "18000000000000000000.000000");
  EXPECT_EQ(Format("%f", Infinity), "18000000000000000000.000000");
  EXPECT_EQ(Format("%f", -Infinity), "-18000000000000000000.000000");
  // The requested precision still sets the number of zero decimals.
  EXPECT_EQ(Format("%.2f", 1e300), "18000000000000000000.00");
  EXPECT_EQ(Format("%.3f", 2.5), "2.500");
}

}  // namespace
