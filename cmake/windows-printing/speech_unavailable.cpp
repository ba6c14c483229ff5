// The Windows build has no espeak-ng: no speaker, so the dispatcher answers
// `speak` with "Command speak is not available".
#include "speech/speaker.h"

namespace turnora::speech {

std::unique_ptr<Speaker> make_espeak_speaker(LogSink /*log*/, std::unique_ptr<AudioSink> /*sink*/,
                                             SpeakerOptions /*options*/) {
    return nullptr;
}

std::unique_ptr<AudioSink> make_sink_from_environment() {
    return nullptr;
}

}  // namespace turnora::speech
