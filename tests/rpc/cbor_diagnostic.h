// A CBOR decoder for the tests alone, written from RFC 8949: it turns the
// data items of an input into diagnostic notation and rejects heads that are
// not in the shortest form, which the writer must always use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rpctest {

using Bytes = std::vector<uint8_t>;

// A recursive reader: Item() takes one head and calls itself for nested items, while At_ moves
// forward through the input. A failure is kept in Error_, which the item loops test so that the
// recursion unwinds. Neither field is reset, so an object serves one All() call.
class Diagnostic {
 public:
  explicit Diagnostic(const Bytes& Data) : Data_(Data) {}

  // The items of the whole input separated by ", ", or "error: ..." when
  // the input is not well formed.
  std::string All() {
    std::string Out;
    while (At_ < Data_.size() && Error_.empty()) {
      if (!Out.empty()) Out += ", ";
      Out += Item();
    }
    return Error_.empty() ? Out : "error: " + Error_;
  }

 private:
  uint8_t Next() {
    if (At_ >= Data_.size()) {
      Fail("short input");
      return 0;
    }
    return Data_[At_++];
  }

  void Fail(const std::string& Why) {
    // Only the first failure is kept, as later ones may just follow from it. The position is the
    // next unread byte: 0x18 0x17 fails at byte 2.
    if (Error_.empty()) Error_ = Why + " at byte " + std::to_string(At_);
  }

  // The argument of a head with additional information Info (not 31).
  uint64_t Argument(uint8_t Info) {
    if (Info < 24) return Info;
    if (Info > 27) {
      Fail("reserved additional information");
      return 0;
    }
    // Info 24 to 27 stand for 1, 2, 4 or 8 bytes, most significant first.
    int Count = 1 << (Info - 24);
    uint64_t Value = 0;
    for (int i = 0; i < Count; ++i) Value = Value << 8 | Next();
    // The least value that needs each width: 0x19 0x00 0xFF gives 255, below 0x100, and fails
    // because 0x18 0xFF would do.
    static const uint64_t Smallest[] = {24, 0x100, 0x10000, 0x100000000ull};
    if (Value < Smallest[Info - 24]) Fail("argument not in shortest form");
    return Value;
  }

  std::string Item() {
    uint8_t Initial = Next();
    uint8_t Major = Initial >> 5;
    uint8_t Info = Initial & 0x1F;
    // Without this check, the 0 that Next() gives at the end of the input would read as the
    // integer 0.
    if (!Error_.empty()) return "";
    // This must come before Argument(), which would refuse 31 as reserved.
    if (Info == 31) return Indefinite(Major);
    uint64_t Value = Argument(Info);
    switch (Major) {
      case 0:
        return std::to_string(Value);
      case 1: {
        // -1 - Value, which may lie below the smallest 64-bit integer.
        unsigned __int128 Magnitude = static_cast<unsigned __int128>(Value) + 1;
        std::string Digits;
        do {
          Digits.insert(Digits.begin(), static_cast<char>('0' + static_cast<int>(Magnitude % 10)));
          Magnitude /= 10;
        } while (Magnitude != 0);
        return "-" + Digits;
      }
      case 2: {
        static const char HexDigits[] = "0123456789abcdef";
        std::string Out = "h'";
        // Value comes from the input and may be huge; the test of Error_ ends the loop at the
        // first missing byte.
        for (uint64_t i = 0; i < Value && Error_.empty(); ++i) {
          uint8_t Byte = Next();
          Out += HexDigits[Byte >> 4];
          Out += HexDigits[Byte & 15];
        }
        return Out + "'";
      }
      case 3: {
        std::string Out = "\"";
        for (uint64_t i = 0; i < Value && Error_.empty(); ++i) Out += static_cast<char>(Next());
        return Out + "\"";
      }
      case 4: {
        std::string Out = "[";
        for (uint64_t i = 0; i < Value && Error_.empty(); ++i) Out += (i ? ", " : "") + Item();
        return Out + "]";
      }
      case 5: {
        std::string Out = "{";
        // Value counts pairs, so 0xA1 is followed by two items.
        for (uint64_t i = 0; i < Value && Error_.empty(); ++i) {
          Out += (i ? ", " : "") + Item();
          Out += ": " + Item();
        }
        return Out + "}";
      }
      case 6:
        return std::to_string(Value) + "(" + Item() + ")";
      default:
        if (Info >= 25) {
          Fail("float");
          return "";
        }
        if (Value == 20) return "false";
        if (Value == 21) return "true";
        if (Value == 22) return "null";
        if (Value == 23) return "undefined";
        // Argument() has already refused values below 24, so this catches 24 to 31.
        if (Info == 24 && Value < 32) Fail("simple value in two bytes");
        return "simple(" + std::to_string(Value) + ")";
    }
  }

  std::string Indefinite(uint8_t Major) {
    if (Major == 7) {
      Fail("break outside an indefinite item");
      return "";
    }
    if (Major != 4 && Major != 5) {
      Fail("indefinite string");
      return "";
    }
    std::string Out = Major == 4 ? "[_ " : "{_ ";
    for (int i = 0; Error_.empty(); ++i) {
      // A break counts only where an element or a key may start; in place of a map's value, 0xFF
      // goes to Item() and fails there.
      if (At_ < Data_.size() && Data_[At_] == 0xFF) {
        ++At_;
        return Out + (Major == 4 ? "]" : "}");
      }
      Out += (i ? ", " : "") + Item();
      if (Major == 5) Out += ": " + Item();
    }
    return "";
  }

  // Held by reference, so the input must outlive this object.
  const Bytes& Data_;
  size_t At_ = 0;
  std::string Error_;
};

inline std::string Diag(const Bytes& Data) { return Diagnostic(Data).All(); }

}  // namespace rpctest
