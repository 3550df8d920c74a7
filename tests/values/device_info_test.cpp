// The device information filled after a load of the defaults: the device
// strings of the host's configuration records, the boot firmware's version
// and the edition's customization id.
#include <gtest/gtest.h>

#include <string>

#include "values/value_fixture.h"
#include "values/version.h"
#include "fakehost/fake_host.h"
#include "util/config_chain.h"

namespace valuetest {
namespace {

using configchain::Build;
using configchain::Bytes;
using configchain::End;

std::string Text(ValueId Id) {
  const auto* Block = static_cast<const char*>(Value_FindDescriptor(Id)->Target.Variable());
  return std::string(Block, strnlen(Block, VERSION_STRING_SIZE));
}

Bytes Strings(const std::string& Payload) { return Bytes(Payload.begin(), Payload.end()); }

class DeviceInfoTest : public ValueTest {
 protected:
  void SetUp() override {
    fakehost::ResetAll();
    // The host reports the article number of a partner edition.
    fakehost::components::SetArticleNumber(10386250);
    ValueTest::SetUp();
  }
  void TearDown() override {
    ValueTest::TearDown();
    fakehost::ResetAll();
  }
};

TEST_F(DeviceInfoTest, WithoutConfigurationRecords) {
  Controller_InitDeviceInfo();
  EXPECT_EQ(Text(Id_Vado_Versionsnummer), "-");
  EXPECT_EQ(Text(Id_Vado_Artikelnummer), "");
  EXPECT_EQ(Text(Id_Bios_Versionsnummer), "-");
  EXPECT_EQ(static_cast<uint32_t>(Value_GetById(Id_Bios_CustomizationId)), 10386250u);
  Value_FormatById(Id_Bios_CustomizationId, Value_GetById(Id_Bios_CustomizationId), 4);
  EXPECT_EQ(TextLine[0], u'1');
}

TEST_F(DeviceInfoTest, TheLastStringRecordWinsAndALongStringIsCut) {
  std::string Long(40, '7');
  Bytes Chain = Build({
      {5, 0, 0, Strings(std::string("2.0\0ART-1\0x\0", 12))},
      {5, 0, 1, Strings(Long + std::string("\0", 1))},  // its second string is missing
      End,
  });
  ASSERT_EQ(configchain::Load(Chain), 0);
  Controller_InitDeviceInfo();
  EXPECT_EQ(Text(Id_Vado_Versionsnummer), Long.substr(0, 31));
  EXPECT_EQ(Text(Id_Vado_Artikelnummer), "ART-1");
  EXPECT_EQ(Text(Id_Bios_Versionsnummer), "-");
  // After the next load of the defaults the records supply the strings again.
  ValueStore_CopyDefaultsVolatile();
  Controller_InitDeviceInfo();
  EXPECT_EQ(Text(Id_Vado_Artikelnummer), "ART-1");
}

}  // namespace
}  // namespace valuetest
