// The module `Registry`: the installer's three writers of registry values. Win32.
#pragma once

#include <cstdint>
#include <string>

#include "install/regvalue.h"

namespace install {

// Each opens the key `keyPath` below the root key `hive` (a predefined key's handle value), creating
// it and every missing level, stores one value of the key, replacing a value of that name whatever its
// type, and closes the key. Texts are in the ANSI code page; an empty value name is the key's default
// value. Nothing is reported: a value that cannot be written is simply missing afterwards.
void RegWriteString(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                    const std::string& data);
void RegWriteDword(std::int32_t hive, const std::string& keyPath, const std::string& valueName, std::int32_t data);
void RegWriteBinary(std::int32_t hive, const std::string& keyPath, const std::string& valueName, std::int32_t data);

// The three writers as the engine takes them.
class Registry : public RegistryWriters {
 public:
  void RegWriteString(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                      const std::string& data) override;
  void RegWriteDword(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                     std::int32_t data) override;
  void RegWriteBinary(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                      std::int32_t data) override;
};

}  // namespace install
