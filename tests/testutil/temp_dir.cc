/*
 * Gives each test a uniquely named real directory that is deleted, contents and all, when the
 * ScopedTempDir is destroyed, plus helpers that write, read, test and list files byte for byte.
 * Failures in these helpers are absorbed through std::error_code; only the constructor throws.
 */
#include "testutil/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fbrenew {
namespace {

namespace fs = std::filesystem;

// Removes `path` and everything below it, making directories that a test
// left read-only writable first.
void RemoveTree(const fs::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link is removed itself and its target is never
  // entered.
  fs::file_status status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) return;
  if (fs::is_directory(status)) {
    // Adding owner permissions first lets a directory that a test made read-only be listed and
    // emptied.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
    // Children are gathered before any is removed, so the directory does not change while it is
    // being iterated.
    std::vector<fs::path> children;
    for (fs::directory_iterator it(path, error), end; !error && it != end;
         it.increment(error)) {
      children.push_back(it->path());
    }
    for (const fs::path& child : children) RemoveTree(child);
  } else {
    // A read-only file on Windows cannot be removed until it is writable.
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add,
                    error);
  }
  fs::remove(path, error);
}

}  // namespace

ScopedTempDir::ScopedTempDir() {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) base = ".";
  std::random_device device;
  std::mt19937_64 random(
      device() ^ static_cast<unsigned long long>(
                     std::chrono::steady_clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::ostringstream name;
    name << "fbrenew-test-" << std::hex << random();
    fs::path candidate = base / name.str();
    // create_directory returns false for a name that already exists, so a clash just tries a new
    // random name.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

ScopedTempDir::~ScopedTempDir() { RemoveTree(path_); }

std::string ScopedTempDir::File(const std::string& name) const {
  return path_ + "/" + name;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Any file that cannot be opened reads as "<missing>", the same text MemoryFileSystem::ReadFile
  // gives for an absent file.
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool FileExists(const std::string& path) {
  std::error_code error;
  // A dangling link counts as existing, since its target is not looked at.
  return fs::exists(fs::symlink_status(path, error));
}

std::string ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(path, error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string result;
  for (const std::string& name : names) result += name + "\n";
  return result;
}

}  // namespace fbrenew
