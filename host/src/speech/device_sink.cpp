// The sound card through pcaudiolib, which speaks to PulseAudio or ALSA.
#include <pcaudiolib/audio.h>

#include "speech/audio_sink.h"

namespace turnora::speech {
namespace {

// Lets unique_ptr release the library's object through the library's own destroy call.
struct AudioObjectDeleter {
    void operator()(audio_object* object) const { audio_object_destroy(object); }
};
using AudioObject = std::unique_ptr<audio_object, AudioObjectDeleter>;

// Keeps one audio object across utterances. open_rate_ carries the state: 0 means closed,
// otherwise it is the rate the device is open at, and write and end check it before they touch
// device_.
class DeviceSink final : public AudioSink {
  public:
    Status begin(int sample_rate) override {
        // end leaves the device open, so an utterance at the same rate goes straight on.
        if (open_rate_ == sample_rate) {
            return ok_status();
        }
        close();
        if (!device_) {
            device_.reset(create_audio_device_object(nullptr, "turnora-totem", "Turnora Totem"));
            if (!device_) {
                return Status::fail("no audio device");
            }
        }
        const int error = audio_object_open(device_.get(), AUDIO_OBJECT_FORMAT_S16LE,
                                            static_cast<std::uint32_t>(sample_rate), 1);
        if (error != 0) {
            return Status::fail(audio_object_strerror(device_.get(), error));
        }
        // Set only after a successful open; after a failure it stays 0, so write refuses samples
        // and the next begin tries again.
        open_rate_ = sample_rate;
        return ok_status();
    }

    Status write(std::span<const std::int16_t> samples) override {
        if (open_rate_ == 0) {
            return Status::fail("the audio device is not open");
        }
        const int error = audio_object_write(device_.get(), samples.data(), samples.size_bytes());
        if (error != 0) {
            // Open it afresh for the next utterance (a device unplugged and back).
            Status failed = Status::fail(audio_object_strerror(device_.get(), error));
            // The error text is taken before closing. With open_rate_ back at 0, the end that
            // follows does nothing.
            close();
            return failed;
        }
        return ok_status();
    }

    void end(bool cut) override {
        if (open_rate_ == 0) {
            return;
        }
        if (cut) {
            // Flush discards what is still queued, while drain blocks until it has been played.
            audio_object_flush(device_.get());
        } else {
            audio_object_drain(device_.get());
        }
    }

    DeviceSink() = default;
    DeviceSink(const DeviceSink&) = delete;
    DeviceSink& operator=(const DeviceSink&) = delete;
    // Runs before device_ is destroyed, so an open stream is closed first.
    ~DeviceSink() override { close(); }

  private:
    void close() {
        if (open_rate_ != 0) {
            audio_object_close(device_.get());
            open_rate_ = 0;
        }
    }

    AudioObject device_;
    int open_rate_ = 0;
};

}  // namespace

std::unique_ptr<AudioSink> make_device_sink() {
    return std::make_unique<DeviceSink>();
}

}  // namespace turnora::speech
