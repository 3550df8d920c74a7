// Simulated time on the threaded fake host: the running controller with
// scheme 111 (collector on S1, store on S2), every 20 ms tick and every
// one-second tick delivered as the host's timer delivers them, the collector
// following the sun over the day. Prints the simulated seconds, the wall
// time, the simulated days per second of wall time and the kernel's thread
// hand-overs. Not a test: scripts/bench-library.sh runs it (under callgrind
// for the instructions of a simulated second).
//
//   control_benchmark [SECONDS]     (default: one day, 86400)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/controller.h"
#include "app/host_transfer.h"
#include "fakehost/fake_host.h"
#include "platform/platform.h"
#include "values/value_access.h"
#include "values/value_store.h"

namespace {

constexpr int64_t Second = 1000000;
constexpr int64_t Tick = 20000;

// The fixture's settings, written raw as the host writes them.
bool LoadSettings(const std::string& Path) {
  std::ifstream File(Path);
  if (!File.good()) return false;
  std::string Line;
  while (std::getline(File, Line)) {
    if (const auto Hash = Line.find('#'); Hash != std::string::npos) Line.erase(Hash);
    const auto Equal = Line.find('=');
    if (Equal == std::string::npos) continue;
    std::string Name = Line.substr(0, Equal);
    Name.erase(Name.find_last_not_of(" \t") + 1);
    Name.erase(0, Name.find_first_not_of(" \t"));
    const ValueId Id = Value_FindIdByName(Name.c_str());
    if (Id == 0) return false;
    const int32_t Word = Id;
    const auto Value = static_cast<int32_t>(std::strtol(Line.c_str() + Equal + 1, nullptr, 0));
    Controller_SetValuesById(1, &Word, &Value);
  }
  return true;
}

// A Pt1000 input at a temperature (linear to 0.1 degC is plenty here).
void SetTemperature(int32_t Input, double Celsius) {
  const double Ohms = 1000.0 * (1.0 + 3.9083e-3 * Celsius);
  fakehost::components::SetInput(Input - 1, 32, static_cast<int32_t>(Ohms * 1000.0));
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t Seconds = argc > 1 ? std::atoll(argv[1]) : 86400;
  fakehost::ResetAll();
  ValueStore_CopyDefaultsBlock1();
  ValueStore_CopyDefaultsBlock2();
  ValueStore_CopyDefaultsVolatile();
  if (Controller_Run() != 0) {
    std::fprintf(stderr, "the controller did not start\n");
    return 1;
  }
  fakehost::threaded::RunFor(500);
  if (!LoadSettings(std::string(ZVM_CONTROL_FIXTURES) + "/solar_111.txt")) {
    std::fprintf(stderr, "the fixture solar_111.txt did not load\n");
    return 1;
  }
  SetTemperature(2, 40.0);
  const int64_t Switches = fakehost::threaded::Switches();
  const auto Begin = std::chrono::steady_clock::now();
  const int64_t Start = fakehost::Now();
  for (int64_t S = 0; S < Seconds; ++S) {
    // The sun: the collector from 10 degC at night to 90 degC at noon.
    const double Day = static_cast<double>(S % 86400) / 86400.0;
    SetTemperature(1, 10.0 + 80.0 * std::max(0.0, std::sin((Day - 0.25) * 2.0 * M_PI)));
    const int64_t Base = Start + S * Second;
    for (int64_t T = Tick; T <= Second; T += Tick) {
      fakehost::threaded::At(Base + T, [] { Platform_OnTimer20ms(); });
    }
    fakehost::threaded::At(Base + Second, [] { Platform_OnTimer1s(); });
    fakehost::threaded::RunFor(Base + Second - fakehost::Now());
  }
  const double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Begin).count();
  const double Simulated = static_cast<double>(fakehost::Now() - Start) / Second;
  std::printf("simulated %.0f s in %.2f s wall: %.3f simulated days per second, %lld thread hand-overs\n",
              Simulated, Wall, Wall > 0 ? Simulated / 86400.0 / Wall : 0.0,
              static_cast<long long>(fakehost::threaded::Switches() - Switches));
  std::printf("collector %d, store %d (0.1 degC), operating seconds %d\n",
              Value_GetById(Value_FindIdByName("Sensor_Regler_S1_Wert_C")),
              Value_GetById(Value_FindIdByName("Sensor_Regler_S2_Wert_C")),
              Value_GetById(Value_FindIdByName("Betriebssekunden")));
  fakehost::threaded::Stop();
  std::fflush(stdout);
  std::_Exit(0);
}
