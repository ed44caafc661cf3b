// Small sound files built byte by byte, so the duration readers are checked against files whose
// sizes are known exactly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace audio_test {

using Bytes = std::vector<uint8_t>;

// Appends the low n bytes of v, lowest first: 0x1234 with n = 2 gives 34 12. n may be at most 4,
// the width of v.
inline void putLe(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Overwrites four bytes in place, highest first, so b must already reach at + 4.
inline void putBe(Bytes& b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = static_cast<uint8_t>(v >> (24 - 8 * i));
}
// Copies exactly four characters and no terminator.
inline void putTag(Bytes& b, const char* tag) {
  b.insert(b.end(), tag, tag + 4);
}

// The defaults describe 8000 / (8000 * 2) = 0.5 s of sound.
struct WavLayout {
  uint32_t sampleRate = 8000;
  uint16_t channels = 1;
  uint16_t bitsPerSample = 16;
  uint32_t dataBytes = 8000;        // bytes actually written
  uint32_t declaredDataBytes = 0;   // the data chunk's size field; 0: same as dataBytes
  uint32_t oddChunkBeforeData = 0;  // size of a "LIST" chunk between fmt and data (padded)
};

inline Bytes wav(const WavLayout& s) {
  Bytes b;
  putTag(b, "RIFF");
  putLe(b, 0, 4);  // patched below
  putTag(b, "WAVE");
  putTag(b, "fmt ");
  putLe(b, 16, 4);
  putLe(b, 1, 2);  // PCM
  putLe(b, s.channels, 2);
  putLe(b, s.sampleRate, 4);
  // Bytes per sample across all channels: 16-bit stereo gives 2 * 2 = 4.
  const uint32_t blockAlign = s.channels * (s.bitsPerSample / 8u);
  putLe(b, s.sampleRate * blockAlign, 4);
  putLe(b, blockAlign, 2);
  putLe(b, s.bitsPerSample, 2);
  if (s.oddChunkBeforeData > 0) {
    putTag(b, "LIST");
    putLe(b, s.oddChunkBeforeData, 4);
    // RIFF chunks start on even offsets. A size of 5 stays 5 in the field, but six bytes are
    // written.
    b.insert(b.end(), s.oddChunkBeforeData + (s.oddChunkBeforeData & 1), 'x');
  }
  putTag(b, "data");
  putLe(b, s.declaredDataBytes ? s.declaredDataBytes : s.dataBytes, 4);
  b.insert(b.end(), s.dataBytes, 0);
  // The RIFF size leaves out its own 8-byte header: 8044 bytes in all give 8036. It follows the
  // real length even when the data chunk declares another.
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + std::size_t(i)] = static_cast<uint8_t>(riff >> (8 * i));
  return b;
}

// One MPEG audio frame of `bytes` bytes: the 4-byte header, then silence.
inline Bytes mpegFrame(uint8_t h1, uint8_t h2, uint8_t h3, std::size_t bytes) {
  // bytes must be at least 4 to hold the header.
  Bytes f(bytes, 0);
  f[0] = 0xFF;
  f[1] = h1;
  f[2] = h2;
  f[3] = h3;
  return f;
}

inline Bytes id3v2(uint32_t bodyBytes) {
  Bytes b{'I', 'D', '3', 4, 0, 0};
  // ID3v2 sizes use seven bits per byte: 70000 becomes 0, 4, 34, 112. bodyBytes must stay below
  // 2^28.
  for (int shift : {21, 14, 7, 0}) b.push_back(static_cast<uint8_t>((bodyBytes >> shift) & 0x7F));
  b.insert(b.end(), bodyBytes, 0);
  return b;
}

inline Bytes id3v1() {
  Bytes b{'T', 'A', 'G'};
  // An ID3v1 tag has a fixed length of 128 bytes.
  b.resize(128, ' ');
  return b;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline Bytes repeat(const Bytes& part, int times) {
  Bytes all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A fresh folder for the running test, removed with the object.
class TempFolder {
 public:
  TempFolder() {
    // Null outside a running test, so the object must be created within one.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
      // Parameterized tests have slashes in their names, which would create nested folders.
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::path(::testing::TempDir()) / ("ts_audio_" + name);
    // Clears what an aborted run may have left.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // The error_code overload keeps the destructor from throwing.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // A copy's destructor would delete the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string folder() const { return path_.string(); }
  // Replaces a file of the same name. The stream closes on return, so the caller finds the bytes
  // on disk.
  std::string write(const std::string& name, const Bytes& bytes) const {
    const std::filesystem::path p = path_ / name;
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }

 private:
  std::filesystem::path path_;
};

}  // namespace audio_test
