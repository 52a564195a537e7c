/*
 * Turns a name into a sealed CodeMapBlock. Load finds the path, asks the shared cache, and on a
 * miss has ReadFile parse the file and Complete merge in the parent, which comes through Load
 * again one level deeper. CodeMap_Read ends with the same merge, but the block it makes is not
 * cached. The cache is touched only under cache_lock.
 */
#include "font/code_map_loader.h"

#include <map>
#include <mutex>

#include "font/charset_guess.h"
#include "font/encoding_file.h"
#include "platform/file.h"
#include "runtime/settings.h"
#include "runtime/text.h"
#include "runtime/thread_var.h"
#include "stream/search_path.h"
#include "stream/services.h"

namespace veltrip {
namespace {

constexpr size_t kMaxCMapSize = 16 << 20;
constexpr int kMaxInheritanceDepth = 8;

// By path, since threads may have different search paths. Null stands for a broken file.
using BlockCache = std::map<std::string, CodeMapPtr>;
constinit ThreadSpinLock cache_lock;
constinit BlockCache* cache = nullptr;

// An empty optional means that the path has not been read yet; a null pointer inside it means that
// it was read and failed.
std::optional<CodeMapPtr> FindCached(const std::string& path) {
  const std::lock_guard lock(cache_lock);
  if (!cache || !cache->contains(path)) return std::nullopt;
  return cache->at(path);
}

void AddToCache(const std::string& path, CodeMapPtr block) {
  const std::lock_guard lock(cache_lock);
  if (!cache) cache = new BlockCache;
  cache->emplace(path, std::move(block));
}

CodeMapPtr Load(std::string_view name, int depth);

// A CMap that names no character collection belongs to its parent's.
void InheritCollection(CodeMapBlock& block, const CodeMapBlock& parent) {
  block.charset = parent.charset;
  block.to_unicode_name = parent.to_unicode_name;
  block.from_unicode_name = parent.from_unicode_name;
}

// The parent that a block names wins over the one passed in, which stays in use when the named one
// fails to load. The collection is copied before Inherit takes the pointer, and Seal comes last
// because both steps still change the block.
void Complete(CodeMapBlock& block, CodeMapPtr parent, int depth) {
  if (!block.parent_name.empty()) {
    if (CodeMapPtr named = Load(block.parent_name, depth + 1)) parent = std::move(named);
  }
  if (parent && block.to_unicode_name.empty()) InheritCollection(block, *parent);
  if (parent) block.Inherit(std::move(parent));
  block.Seal();
}

CodeMapPtr ReadFile(const std::string& path, int depth) {
  const Ref<FFs> file = FFS_Open(path);
  if (!file) return nullptr;
  const Buffer<uint8_t> bytes = FFS_ReadAll(*file, kMaxCMapSize);
  const std::string_view text = AsText(bytes);
  CodeMapBlock block = text.starts_with('%') ? CMap_Parse(text, CMapMode::kCodeToCid)
                                             : CodeMap_ReadEncodingFile(text);
  Complete(block, nullptr, depth);
  return std::make_shared<CodeMapBlock>(std::move(block));
}

// The file is read outside the lock; two threads may both read it, and the first result is kept.
CodeMapPtr Load(std::string_view name, int depth) {
  const std::optional<std::string> path = FindEncodingFile(name);
  // Depths 0 to 8 pass, so a chain has at most nine files, and a file that names itself as parent
  // ends here. This null is not cached.
  if (!path || depth > kMaxInheritanceDepth) return nullptr;
  if (const std::optional<CodeMapPtr> cached = FindCached(*path)) return *cached;
  CodeMapPtr block;
  if (const auto error = rt_seh_filter([&] { block = ReadFile(*path, depth); }))
    rt_Log(ERR_LOG_GENERAL, "%s: %s", *path, error->message);
  AddToCache(*path, block);
  return block;
}

}  // namespace

// With the folder left at its default, GBK-H is tried as GBK-H, then gbk-h, then both inside
// "encoding"; the first regular file wins.
std::optional<std::string> FindEncodingFile(std::string_view name) {
  if (!IsPlainFileName(name)) return std::nullopt;
  const std::string folder = ini_GetString("EncodingDir").value_or("encoding");
  const std::string lower_case = ToLower(name);
  for (const std::string& candidate : {std::string(name), lower_case, FFS_JoinPath(folder, name),
                                       FFS_JoinPath(folder, lower_case)}) {
    std::optional<std::string> path = FFS_ApplySearchPath(candidate);
    // A folder that the host names by its full path may lie anywhere; a relative one is never
    // taken from the working directory.
    if (!path && IsAbsolutePath(candidate)) path = candidate;
    if (path && platform::IsRegularFile(*path)) return path;
  }
  return std::nullopt;
}

CodeMapPtr CodeMap_Load(std::string_view name) { return Load(name, 0); }

CodeMapPtr CodeMap_Read(FFs& stream, CMapMode mode, CodeMapPtr parent) {
  CodeMapBlock block = CMap_Parse(AsText(FFS_ReadAll(stream, kMaxCMapSize)), mode);
  Complete(block, std::move(parent), 0);
  // Guessing waits for Complete, so that a charset inherited from the parent is preferred.
  if (block.charset == 0) block.charset = CMap_GuessCharset(block);
  return std::make_shared<CodeMapBlock>(std::move(block));
}

// Blocks still held elsewhere live on through their shared pointers, and the next load starts a
// new cache.
void CodeMap_FreeAll() {
  const std::lock_guard lock(cache_lock);
  delete std::exchange(cache, nullptr);
}

}  // namespace veltrip
