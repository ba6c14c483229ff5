#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/log.h"
#include "common/result.h"

namespace turnora::speech {

// Where the spoken samples go: 16-bit mono at the synthesiser's rate. A sink
// plays in real time, so `write` returns about when its samples have been
// heard; that is what lets a newer text cut an older one short.
class AudioSink {
  public:
    virtual ~AudioSink() = default;
    // Starts one utterance.
    virtual Status begin(int sample_rate) = 0;
    virtual Status write(std::span<const std::int16_t> samples) = 0;
    // Ends the utterance: `cut` drops what has not been heard yet; otherwise
    // waits until all of it has.
    virtual void end(bool cut) = 0;
};

// The sound card, through pcaudiolib (PulseAudio or ALSA).
std::unique_ptr<AudioSink> make_device_sink();

// Each utterance into DIR/speech-N.wav (N = 1, 2, ...), written at the pace
// of real playback. For tests and for machines without a sound card.
std::unique_ptr<AudioSink> make_wav_folder_sink(std::string dir);

}  // namespace turnora::speech
