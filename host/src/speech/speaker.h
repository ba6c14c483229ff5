#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "common/log.h"
#include "common/visitor_language.h"
#include "speech/audio_sink.h"

namespace turnora::speech {

// Speaks texts in the visitor's language on a thread of its own. `say`
// returns at once; a newer text cuts the one being spoken short, and an empty
// text only stops it. Safe to call from any thread.
class Speaker {
  public:
    virtual ~Speaker() = default;
    virtual void say(std::string text, VisitorLanguage language) = 0;
    // In Brazilian Portuguese, the kiosk's own language.
    void say(std::string text) { say(std::move(text), VisitorLanguage::portuguese); }
    // Waits until nothing is being spoken or waiting to be, at most `limit`;
    // true when quiet.
    virtual bool wait_until_quiet(std::chrono::milliseconds limit) = 0;
};

struct SpeakerOptions {
    // On destruction, let the text being spoken finish (at most a few seconds)
    // instead of cutting it: for a command-line call that ends right after.
    bool finish_before_exit = false;
};

// espeak-ng with the voice of each text's language (voice_name), playing
// into `sink`; nothing in a build without espeak-ng. The synthesiser is loaded
// on the first text, not before. A change of voice ("[speak] voice es-419 for
// es") and failures (no voice data, no sound card) go to `log` as
// "[speak] ..." lines; `say` itself never fails, and a text whose voice is
// missing is read with the voice in use. espeak-ng keeps one
// synthesiser per process: make one Speaker at a time.
std::unique_ptr<Speaker> make_espeak_speaker(LogSink log, std::unique_ptr<AudioSink> sink,
                                             SpeakerOptions options = {});

// The espeak-ng voice (as espeak-ng-data names it) that reads `language`.
const char* voice_name(VisitorLanguage language);

// The environment variable that sends speech to WAV files in a folder instead
// of the sound card.
inline constexpr const char* kSpeechWavDirVariable = "TURNORA_SPEECH_WAV_DIR";

// The sink this process should use: the WAV folder when the variable above
// names one, else the sound card.
std::unique_ptr<AudioSink> make_sink_from_environment();

}  // namespace turnora::speech
