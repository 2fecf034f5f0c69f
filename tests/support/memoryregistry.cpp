// The in-memory registry of the tests. Portable.
#include "memoryregistry.h"

#include <cstdio>

#include "packformat/cp1251.h"
#include "packformat/description.h"

namespace testsupport {

namespace {

// A hive number outside this list makes KeyOf fail, and with it every operation on that hive.
bool IsRootKey(std::int32_t hive) {
  return hive == packformat::kHkeyClassesRoot || hive == packformat::kHkeyCurrentUser ||
         hive == packformat::kHkeyLocalMachine || hive == packformat::kHkeyUsers ||
         hive == packformat::kHkeyPerformanceData;
}

// Two capital digits a byte with no separator: the bytes 1 and 171 give "01AB". The buffer holds
// the two digits and the closing zero.
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char digits[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += digits;
  }
  return text;
}

}  // namespace

// The map key is the hive number, a backslash and the folded path, so equal paths in two hives
// stay apart. An empty path is valid and means the hive itself. Unlike the file system's Key, this
// refuses stray backslashes instead of tidying them: "A\", "\A" and "A\\B" with a doubled
// separator all give nothing.
std::optional<std::string> MemoryRegistry::KeyOf(std::int32_t hive, const std::string& keyPath) {
  if (!IsRootKey(hive)) return std::nullopt;
  if (!keyPath.empty() &&
      (keyPath.front() == '\\' || keyPath.back() == '\\' || keyPath.find("\\\\") != std::string::npos)) {
    return std::nullopt;
  }
  return std::to_string(hive) + "\\" + packformat::FoldCase(keyPath);
}

// Logs first, then decides, so the current call has its own number and failed calls are counted.
// The scene methods do not pass through here and leave the numbering alone.
bool MemoryRegistry::Fails(Op op, std::int32_t hive, const std::string& keyPath, const std::string& valueName) {
  calls_.push_back({op, hive, keyPath, valueName});
  if (failCall_ != 0 && static_cast<int>(calls_.size()) == failCall_) return true;
  return failWhen && failWhen(calls_.back());
}

// A bad path or an empty one adds nothing.
void MemoryRegistry::AddKey(std::int32_t hive, const std::string& keyPath) {
  const std::optional<std::string> key = KeyOf(hive, keyPath);
  if (!key || keyPath.empty()) return;
  // Every level from the first down, each under the name it is first made with.
  for (std::size_t end = keyPath.find('\\');; end = keyPath.find('\\', end + 1)) {
    // "A\B\C" yields "A", "A\B" and "A\B\C". In the last round `end` is npos and substr takes the
    // whole path.
    const std::string level = keyPath.substr(0, end);
    // emplace leaves an existing key with its values and its first spelling. The dereference holds
    // because the whole path passed KeyOf, and a prefix cut before a single backslash passes too.
    keys_.emplace(*KeyOf(hive, level), Key{level, {}});
    if (end == std::string::npos) break;
  }
}

void MemoryRegistry::AddValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                              const install::RegistryValue& value) {
  (void)Store(hive, keyPath, valueName, value);  // a scene with a bad key is the test's own mistake
}

// The common end of AddValue, SetValue and the three RegWrite methods. It makes missing parent
// keys and overwrites a value of the same folded name, whatever its type was.
bool MemoryRegistry::Store(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                           const install::RegistryValue& value) {
  const std::optional<std::string> key = KeyOf(hive, keyPath);
  if (!key) return false;
  AddKey(hive, keyPath);
  Key& node = keys_[*key];  // the root key's own values live under "<hive>\"
  if (node.path.empty()) node.path = keyPath;
  auto& slot = node.values[packformat::FoldCase(valueName)];
  // Later writes in another letter case change the data but not the name that List shows. The
  // value with the empty name keeps an empty one.
  if (slot.first.empty()) slot.first = valueName;
  slot.second = value;
  return true;
}

bool MemoryRegistry::HasKey(std::int32_t hive, const std::string& keyPath) const {
  const std::optional<std::string> key = KeyOf(hive, keyPath);
  // A known hive exists even while it has no node, since nodes for hives appear only when a value
  // is stored in them.
  return key && (keyPath.empty() || keys_.count(*key) != 0);
}

// A bad path, a missing key and a missing value all give nothing, without telling which it was.
std::optional<install::RegistryValue> MemoryRegistry::Value(std::int32_t hive, const std::string& keyPath,
                                                            const std::string& valueName) const {
  const std::optional<std::string> key = KeyOf(hive, keyPath);
  if (!key) return std::nullopt;
  const auto node = keys_.find(*key);
  if (node == keys_.end()) return std::nullopt;
  const auto value = node->second.values.find(packformat::FoldCase(valueName));
  if (value == node->second.values.end()) return std::nullopt;
  return value->second.second;
}

// A key comes before its values, as "<hive> A\B" and then "<hive> A\B : name = type HEX". The
// order is that of the folded map keys, in which hive numbers compare as text.
std::vector<std::string> MemoryRegistry::List() const {
  std::vector<std::string> lines;
  for (const auto& [key, node] : keys_) {
    const std::string hive = key.substr(0, key.find('\\'));
    // A hive's own node has an empty path and gets no line of its own, only lines for its values.
    if (!node.path.empty()) lines.push_back(hive + " " + node.path);
    for (const auto& [folded, value] : node.values) {
      lines.push_back(hive + " " + node.path + " : " + value.first + " = " + std::to_string(value.second.type) + " " +
                      Hex(value.second.bytes));
    }
  }
  return lines;
}

// Meant for keys below a hive: a hive's own key already ends in a backslash, and a second one
// would match nothing. The added separator keeps "A\BC" from counting as a child of "A\B".
bool MemoryRegistry::HasBelow(const std::string& key) const {
  const std::string below = key + "\\";
  const auto inside = keys_.lower_bound(below);
  return inside != keys_.end() && inside->first.compare(0, below.size(), below) == 0;
}

void MemoryRegistry::RegWriteString(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                                    const std::string& data) {
  // Recorded before the fault check, so `writes` holds every attempt, including those that fail or
  // name a bad key. The method returns nothing, so a test sees such a failure only in the missing
  // value.
  writes.push_back("SZ " + std::to_string(hive) + " " + keyPath + " " + valueName + " = " + data);
  if (!Fails(Op::Write, hive, keyPath, valueName)) (void)Store(hive, keyPath, valueName, install::StringValue(data));
}

void MemoryRegistry::RegWriteDword(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                                   std::int32_t data) {
  writes.push_back("DWORD " + std::to_string(hive) + " " + keyPath + " " + valueName + " = " + std::to_string(data));
  // The three RegWrite methods share Op::Write, so a failWhen cannot tell them apart by the
  // operation. SetValue has its own.
  if (!Fails(Op::Write, hive, keyPath, valueName)) (void)Store(hive, keyPath, valueName, install::DwordValue(data));
}

void MemoryRegistry::RegWriteBinary(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                                    std::int32_t data) {
  writes.push_back("BINARY " + std::to_string(hive) + " " + keyPath + " " + valueName + " = " + std::to_string(data));
  if (!Fails(Op::Write, hive, keyPath, valueName)) (void)Store(hive, keyPath, valueName, install::BinaryValue(data));
}

std::optional<install::RegistryValue> MemoryRegistry::ReadValue(std::int32_t hive, const std::string& keyPath,
                                                                const std::string& valueName) {
  // To the caller an injected fault looks the same as a value that is not there.
  if (Fails(Op::ReadValue, hive, keyPath, valueName)) return std::nullopt;
  return Value(hive, keyPath, valueName);
}

bool MemoryRegistry::KeyExists(std::int32_t hive, const std::string& keyPath) {
  if (Fails(Op::KeyExists, hive, keyPath)) return false;
  return HasKey(hive, keyPath);
}

bool MemoryRegistry::SetValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName,
                              const install::RegistryValue& value) {
  if (Fails(Op::SetValue, hive, keyPath, valueName)) return false;
  return Store(hive, keyPath, valueName, value);
}

// The aim is that the value is gone, so a missing key or value counts as success. The key stays,
// even when this was its last value.
bool MemoryRegistry::DeleteValue(std::int32_t hive, const std::string& keyPath, const std::string& valueName) {
  if (Fails(Op::DeleteValue, hive, keyPath, valueName)) return false;
  const std::optional<std::string> key = KeyOf(hive, keyPath);
  if (!key) return false;
  const auto node = keys_.find(*key);
  if (node != keys_.end()) node->second.values.erase(packformat::FoldCase(valueName));
  return true;
}

bool MemoryRegistry::DeleteEmptyKey(std::int32_t hive, const std::string& keyPath) {
  if (Fails(Op::DeleteEmptyKey, hive, keyPath)) return false;
  const std::optional<std::string> key = KeyOf(hive, keyPath);
  if (!key || keyPath.empty()) return false;
  const auto node = keys_.find(*key);
  // A key that is already gone is a success, while one with values or subkeys is refused and left
  // whole. Removing a chain of empty keys therefore has to start at the deepest.
  if (node == keys_.end()) return true;
  if (!node->second.values.empty() || HasBelow(*key)) return false;
  keys_.erase(node);
  return true;
}

bool MemoryRegistry::DeleteKeyTree(std::int32_t hive, const std::string& keyPath) {
  if (Fails(Op::DeleteKeyTree, hive, keyPath)) return false;
  const std::optional<std::string> key = KeyOf(hive, keyPath);
  // Without the check for an empty path a call could erase the node with the hive's own values.
  if (!key || keyPath.empty()) return false;
  // The key itself does not start with `below`, so the loop would miss it. If it is absent,
  // nothing happens and the call still succeeds.
  keys_.erase(*key);
  const std::string below = *key + "\\";
  // Sorted keys put the whole subtree in one run, so the loop can stop at the first key without
  // the prefix. It goes on from the iterator erase returns, as the erased one is no longer valid.
  for (auto it = keys_.lower_bound(below); it != keys_.end() && it->first.compare(0, below.size(), below) == 0;) {
    it = keys_.erase(it);
  }
  return true;
}

}  // namespace testsupport
