// The module `Registry`: the installer's three writers of registry values, and the registry editor of
// the installation record and the uninstaller. Win32.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "install/regvalue.h"

namespace install {

// Each opens the key `keyPath` below the root key `hive` (a predefined key's handle value), creating
// it and every missing level, stores one value of the key, replacing a value of that name whatever its
// type, and closes the key. Texts are in the packs' code page; an empty value name is the key's default
// value. Nothing is reported: a value that cannot be written is simply missing afterwards.
void RegWriteString(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                    const std::string& data);
void RegWriteDword(std::int32_t hive, const std::string& keyPath, const std::string& valueName, std::int32_t data);
void RegWriteBinary(std::int32_t hive, const std::string& keyPath, const std::string& valueName, std::int32_t data);

// The three writers as the engine takes them, and the reading, writing and deleting the installation
// record and the uninstaller need, through the wide functions: texts are handed over as the characters
// their code page 1251 bytes stand for. Keys are opened with the rights each call needs, no more.
class Registry : public RegistryEditor {
 public:
  void RegWriteString(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                      const std::string& data) override;
  void RegWriteDword(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                     std::int32_t data) override;
  void RegWriteBinary(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                      std::int32_t data) override;

  std::optional<RegistryValue> ReadValue(std::int32_t hive, const std::string& keyPath,
                                         const std::string& valueName) override;
  bool KeyExists(std::int32_t hive, const std::string& keyPath) override;
  bool SetValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                const RegistryValue& value) override;
  bool DeleteValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName) override;
  // An empty key path names the root key itself, which is never deleted.
  bool DeleteEmptyKey(std::int32_t hive, const std::string& keyPath) override;
  bool DeleteKeyTree(std::int32_t hive, const std::string& keyPath) override;
};

}  // namespace install
