// Registry values as the installer writes them: the bytes and the registry type of each of the three
// writers (the number of a record is read with packformat::RegistryNumber). Portable: the Win32 module
// `Registry` hands these bytes to the registry unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace install {

// Registry types, as the registry numbers them.
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;

struct RegistryValue {
  std::uint32_t type;
  std::vector<std::uint8_t> bytes;  // the data exactly as stored, its size the size given
};

// REG_SZ: the text's bytes (ANSI code page) and its terminating NUL.
RegistryValue StringValue(const std::string& text);
// REG_DWORD: the four bytes of the number, least significant first.
RegistryValue DwordValue(std::int32_t number);
// REG_BINARY: the same four bytes; a binary value of the installer is always exactly four bytes long.
RegistryValue BinaryValue(std::int32_t number);

// The three writers of the module `Registry`. The engine calls them through this; none reports
// anything, and a value that cannot be written is simply missing afterwards. `hive` is a predefined root
// key's handle value (packformat::kHkeyCurrentUser ...); 0 names no root key and writes nothing.
class RegistryWriters {
 public:
  virtual ~RegistryWriters() = default;
  virtual void RegWriteString(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                              const std::string& data) = 0;
  virtual void RegWriteDword(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                             std::int32_t data) = 0;
  virtual void RegWriteBinary(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                              std::int32_t data) = 0;
};

// The registry as the installation record and the uninstaller need it besides the three writers: what a
// value holds before it is written, which keys exist, and taking values and keys off again. Unlike the
// writers these report: each returns whether it did what it says. Texts are ANSI code page bytes;
// `hive` as for the writers, and 0 makes every call fail.
//
// Text values (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) are held in the packs' code page. One whose
// characters that code page cannot all hold is read with kStoredAsUtf16 added to its type and its bytes
// as the registry keeps them (UTF-16, little-endian), and SetValue writes such a value back as it was:
// an earlier value is restored exactly, whatever it holds.
constexpr std::uint32_t kStoredAsUtf16 = 0x80000000u;
class RegistryEditor : public RegistryWriters {
 public:
  // The value as stored, or nothing when the key or the value does not exist (or cannot be read).
  virtual std::optional<RegistryValue> ReadValue(std::int32_t hive, const std::string& keyPath,
                                                 const std::string& valueName) = 0;
  virtual bool KeyExists(std::int32_t hive, const std::string& keyPath) = 0;
  // Stores the value, creating the key and its missing levels.
  virtual bool SetValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                        const RegistryValue& value) = 0;
  // True when the value is gone afterwards, also when there was none.
  virtual bool DeleteValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName) = 0;
  // Deletes the key when it holds no value and no subkey; false when it is still there.
  virtual bool DeleteEmptyKey(std::int32_t hive, const std::string& keyPath) = 0;
  // Deletes the key with all it holds (the list entry of installed programs, which is wholly ours).
  virtual bool DeleteKeyTree(std::int32_t hive, const std::string& keyPath) = 0;
};

}  // namespace install
