/*
 * Stores byte blobs under a pair of numbers, reads them back and pins down replacement, cutting,
 * zero fill and missing entries. The store outlives a test case, so the fixture clears it
 * afterwards and a case reads just what it stored itself. The last case runs a writing thread
 * against a reading one.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/config_blobs.h"
#include "platform/test_support.h"

namespace {

class BlobTest : public ::testing::Test {
 protected:
  void TearDown() override { Platform_ClearConfigurationForTest(); }
};

TEST_F(BlobTest, StoreReplaceAndRead) {
  const uint8_t First[] = {1, 2, 3};
  const uint8_t Second[] = {9, 8};
  Platform_SetConfiguration(5, 0, First, 3);
  Platform_SetConfiguration(5, 0, Second, 2);
  // With 2 bytes stored and room for 4, bytes 2 and 3 must come back 0: neither this fill nor the
  // 3 of the replaced blob.
  uint8_t Buffer[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  int32_t Length = -1;
  EXPECT_EQ(Platform_GetConfiguration(5, 0, Buffer, 4, &Length), 0);
  EXPECT_EQ(Length, 2);
  EXPECT_EQ(Buffer[0], 9);
  EXPECT_EQ(Buffer[1], 8);
  EXPECT_EQ(Buffer[2], 0);
  EXPECT_EQ(Buffer[3], 0);
  // A longer blob is cut to the buffer; a null buffer asks for the length.
  const uint8_t Long[] = {1, 2, 3, 4, 5, 6};
  Platform_SetConfiguration(5, 1, Long, 6);
  EXPECT_EQ(Platform_GetConfiguration(5, 1, Buffer, 4, &Length), 0);
  EXPECT_EQ(Length, 4);
  EXPECT_EQ(Buffer[3], 4);
  EXPECT_EQ(Platform_GetConfiguration(5, 1, nullptr, 100, &Length), 0);
  EXPECT_EQ(Length, 6);
}

TEST_F(BlobTest, MissingBlobLeavesTheBufferAlone) {
  uint8_t Buffer[2] = {7, 7};
  EXPECT_EQ(Platform_GetConfiguration(1, 0, Buffer, 2, nullptr), -1);
  EXPECT_EQ(Buffer[0], 7);
  EXPECT_EQ(Platform_GetCustomizationId(Buffer), -1);
}

TEST_F(BlobTest, SizeOnlyNodeGivesNoBytes) {
  Platform_SetConfiguration(3, 0, nullptr, 10);
  uint8_t Buffer[4] = {5, 5, 5, 5};
  int32_t Length = -1;
  EXPECT_EQ(Platform_GetConfiguration(3, 0, Buffer, 4, &Length), 0);
  EXPECT_EQ(Length, 0);
  EXPECT_EQ(Buffer[0], 0);
}

TEST_F(BlobTest, ReplacingWhileAnotherThreadReadsIsSafe) {
  uint8_t Small[4] = {1, 1, 1, 1};
  uint8_t Large[64];
  for (int i = 0; i < 64; ++i) Large[i] = 2;
  std::thread Writer([&] {
    for (int i = 0; i < 2000; ++i) Platform_SetConfiguration(9, 0, i % 2 ? Large : Small, i % 2 ? 64 : 4);
  });
  for (int i = 0; i < 2000; ++i) {
    uint8_t Buffer[64];
    int32_t Length = 0;
    if (Platform_GetConfiguration(9, 0, Buffer, 64, &Length) == 0) {
      // Length and content must come from the same store call: 4 with ones or 64 with twos. Reads
      // before the first store find nothing and are skipped.
      ASSERT_TRUE(Length == 4 || Length == 64);
      ASSERT_EQ(Buffer[0], Length == 4 ? 1 : 2);
      ASSERT_EQ(Buffer[Length - 1], Length == 4 ? 1 : 2);
    }
  }
  Writer.join();
}

}  // namespace
