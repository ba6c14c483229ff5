// Each utterance as a WAV file, paced like a sound card that plays it.
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "speech/audio_sink.h"

namespace turnora::speech {
namespace {

using Clock = std::chrono::steady_clock;

// Low byte first, as WAV wants it, whatever the byte order of the host.
void put_u16(std::array<unsigned char, 44>& h, std::size_t at, unsigned value) {
    h[at] = static_cast<unsigned char>(value & 0xFFU);
    h[at + 1] = static_cast<unsigned char>((value >> 8U) & 0xFFU);
}

void put_u32(std::array<unsigned char, 44>& h, std::size_t at, std::uint32_t value) {
    put_u16(h, at, value & 0xFFFFU);
    put_u16(h, at + 2, value >> 16U);
}

// The 44-byte header of a PCM WAV file: 16-bit mono at `rate`.
std::array<unsigned char, 44> wav_header(int rate, std::uint32_t data_bytes) {
    // The zeros are places for the numbers, which the calls below fill at fixed offsets.
    std::array<unsigned char, 44> h{'R', 'I', 'F', 'F', 0,   0,   0,   0, 'W', 'A', 'V',
                                    'E', 'f', 'm', 't', ' ', 0,   0,   0, 0,   0,   0,
                                    0,   0,   0,   0,   0,   0,   0,   0, 0,   0,   0,
                                    0,   0,   0,   'd', 'a', 't', 'a', 0, 0,   0,   0};
    const auto sample_rate = static_cast<std::uint32_t>(rate);
    // The RIFF size leaves out its own first 8 bytes, so 44 - 8 = 36 is added: 2000 bytes of
    // samples give 2036.
    put_u32(h, 4, 36 + data_bytes);
    put_u32(h, 16, 16);  // format chunk size
    put_u16(h, 20, 1);   // PCM
    put_u16(h, 22, 1);   // mono
    put_u32(h, 24, sample_rate);
    put_u32(h, 28, sample_rate * 2);  // bytes per second
    put_u16(h, 32, 2);                // bytes per frame
    put_u16(h, 34, 16);               // bits per sample
    put_u32(h, 40, data_bytes);
    return h;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Expects begin, then writes, then end for each utterance. file_ is set only between begin and
// end, and the header is written twice because the data size is known only at the end.
class WavFolderSink final : public AudioSink {
  public:
    explicit WavFolderSink(std::string dir) : dir_(std::move(dir)) {}

    Status begin(int sample_rate) override {
        // Counted before the file is opened, so an utterance whose file cannot be opened still
        // uses up its number.
        ++count_;
        const auto path =
            std::filesystem::path(dir_) / ("speech-" + std::to_string(count_) + ".wav");
        file_.reset(std::fopen(path.c_str(), "wb"));
        if (!file_) {
            return Status::fail("cannot write " + path.string());
        }
        rate_ = sample_rate;
        data_bytes_ = 0;
        // Holds the first 44 bytes with a data size of 0, so that samples start at their final
        // place.
        const auto header = wav_header(rate_, 0);
        std::fwrite(header.data(), 1, header.size(), file_.get());
        started_ = Clock::now();
        return ok_status();
    }

    Status write(std::span<const std::int16_t> samples) override {
        if (!file_) {
            return Status::fail("no utterance begun");
        }
        for (const std::int16_t s : samples) {
            const auto u = static_cast<std::uint16_t>(s);
            const std::array<unsigned char, 2> le{static_cast<unsigned char>(u & 0xFFU),
                                                  static_cast<unsigned char>(u >> 8U)};
            std::fwrite(le.data(), 1, 2, file_.get());
        }
        data_bytes_ += static_cast<std::uint32_t>(samples.size() * 2);
        // A sound card takes the samples' own duration to play them.
        const auto heard =
            std::chrono::microseconds(std::int64_t{data_bytes_ / 2} * 1'000'000 / rate_);
        // Waiting for a moment measured from started_, not for the length of this chunk, keeps
        // small delays from adding up. At 22050 Hz, 44100 bytes are 22050 samples, so write
        // returns no earlier than 1 s after begin.
        std::this_thread::sleep_until(started_ + heard);
        return ok_status();
    }

    // A cut changes nothing here: the samples already written stay in the file, and the header
    // counts just those.
    void end(bool /*cut*/) override {
        if (!file_) {
            return;
        }
        const auto header = wav_header(rate_, data_bytes_);
        // Overwrites the first header in place with the real size; the samples behind it are
        // untouched.
        std::fseek(file_.get(), 0, SEEK_SET);
        std::fwrite(header.data(), 1, header.size(), file_.get());
        file_.reset();
    }

  private:
    std::string dir_;
    int count_ = 0;
    std::unique_ptr<std::FILE, FileCloser> file_;
    int rate_ = 1;
    std::uint32_t data_bytes_ = 0;
    Clock::time_point started_;
};

}  // namespace

std::unique_ptr<AudioSink> make_wav_folder_sink(std::string dir) {
    return std::make_unique<WavFolderSink>(std::move(dir));
}

}  // namespace turnora::speech
