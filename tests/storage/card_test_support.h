// Helpers of the memory-card tests: a controller with its storage and card
// components, the card unit started (no thread runs: a test runs the task's
// passes itself), and files on the fake host's card.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "storage/file_utils.h"

namespace cardtest {

// Fresh fake host, storage and card components, defaults, the card unit
// started, its hooks counted (start-up delay over, the data logger's page
// logged, lock and save counted).
void StartCardUnit();
struct HookCalls {
  int LocksTaken = 0;
  int LocksReleased = 0;
  int Saves = 0;
};
HookCalls& Calls();

// The card's directories on the fake host.
std::filesystem::path Card();
std::filesystem::path Root();  // the edition's directory (TK4)

void WriteFile(const std::filesystem::path& Path, const std::vector<uint8_t>& Bytes);
std::vector<uint8_t> ReadFile(const std::filesystem::path& Path);
std::vector<std::string> Lines(const std::filesystem::path& Path);  // split at CR LF

// Passes of the card task, one a second.
void Passes(int Count);
// The local time (Systemdatum) of a date.
void SetTime(int32_t Year, int32_t Month, int32_t Day, int32_t Hour, int32_t Minute, int32_t Second);
void AddSeconds(int32_t Seconds);

// A text value (32 bytes) as written or read through its bytes.
std::string Text(uint16_t Id);
void SetBytes(uint16_t Id, const std::vector<uint8_t>& Bytes);

}  // namespace cardtest
