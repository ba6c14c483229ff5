// espeak-ng synthesises each text in its synchronous mode on our own worker
// thread; every chunk of samples goes to the sink, which plays it in real
// time, and between chunks the worker checks whether a newer text arrived.
#include <espeak-ng/espeak_ng.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "speech/speaker.h"

namespace turnora::speech {
namespace {

// Samples come in chunks of this many milliseconds: the longest a newer text
// waits before the older one stops.
constexpr int kChunkMs = 60;
constexpr auto kFinishLimit = std::chrono::seconds(15);

std::string status_text(espeak_ng_STATUS status) {
    std::array<char, 256> buffer{};
    espeak_ng_GetStatusCodeMessage(status, buffer.data(), buffer.size());
    return buffer.data();
}

// espeak-ng keeps one synthesiser per process, and once terminated it cannot
// be started again (espeak_ng_Terminate can even hang). So it is loaded once,
// with the first text the process speaks, and stays loaded until the process
// ends. Gives the failure text when it cannot be loaded.
Status load_engine_once() {
    static const Status loaded = [] {
        espeak_ng_InitializePath(nullptr);
        espeak_ng_ERROR_CONTEXT context = nullptr;
        espeak_ng_STATUS status = espeak_ng_Initialize(&context);
        espeak_ng_ClearErrorContext(&context);
        if (status == ENS_OK) {
            status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, kChunkMs, nullptr);
        }
        if (status == ENS_OK) {
            status = espeak_ng_SetVoiceByName(voice_name(VisitorLanguage::portuguese));
        }
        if (status != ENS_OK) {
            return Status::fail(status_text(status));
        }
        return ok_status();
    }();
    return loaded;
}

// A text to read, and the language it is in.
struct Request {
    std::string text;
    VisitorLanguage language = VisitorLanguage::portuguese;
};

class EspeakSpeaker final : public Speaker {
  public:
    EspeakSpeaker(LogSink log, std::unique_ptr<AudioSink> sink, SpeakerOptions options)
        : log_(std::move(log)),
          sink_(std::move(sink)),
          options_(options),
          worker_([this] { run(); }) {}

    EspeakSpeaker(const EspeakSpeaker&) = delete;
    EspeakSpeaker& operator=(const EspeakSpeaker&) = delete;

    ~EspeakSpeaker() override {
        if (options_.finish_before_exit) {
            wait_until_quiet(kFinishLimit);
        }
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            ++requests_;
        }
        wake_.notify_all();
        worker_.join();
    }

    void say(std::string text, VisitorLanguage language) override {
        {
            const std::lock_guard lock(mutex_);
            pending_ = Request{std::move(text), language};
            ++requests_;
        }
        wake_.notify_all();
    }

    bool wait_until_quiet(std::chrono::milliseconds limit) override {
        std::unique_lock lock(mutex_);
        return quiet_.wait_for(lock, limit, [this] { return !pending_ && !speaking_; });
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return stopping_ || pending_.has_value(); });
            if (stopping_) {
                break;
            }
            Request next = std::move(*pending_);
            pending_.reset();
            const unsigned request = requests_;
            speaking_ = !next.text.empty();
            lock.unlock();
            if (!next.text.empty()) {
                speak(next, request);
            }
            lock.lock();
            speaking_ = false;
            quiet_.notify_all();
        }
    }

    bool ensure_engine() {
        if (engine_failed_) {
            return false;
        }
        const Status loaded = load_engine_once();
        if (!loaded) {
            log_.warning("[speak] speech synthesis unavailable (espeak-ng, voice " +
                         std::string(voice_name(VisitorLanguage::portuguese)) +
                         "): " + loaded.error());
            engine_failed_ = true;
        }
        return loaded.is_ok();
    }

    struct Utterance {
        EspeakSpeaker* self = nullptr;
        unsigned request = 0;
        bool begun = false;
        bool cut = false;
        bool sink_error = false;
    };

    // espeak-ng's synchronous callback: `samples` is null at the end. Returns
    // 1 to stop the synthesis.
    static int on_samples(short* samples, int count, espeak_EVENT* events) {
        auto* utterance = static_cast<Utterance*>(events->user_data);
        EspeakSpeaker& self = *utterance->self;
        if (self.superseded(utterance->request)) {
            utterance->cut = true;
            return 1;
        }
        if (samples == nullptr || count <= 0) {
            return 0;
        }
        if (!utterance->begun) {
            const Status begun = self.sink_->begin(espeak_ng_GetSampleRate());
            if (!begun) {
                self.report_sink(*utterance, begun);
                return 1;
            }
            utterance->begun = true;
        }
        const Status written = self.sink_->write(
            std::span<const std::int16_t>(samples, static_cast<std::size_t>(count)));
        if (!written) {
            self.report_sink(*utterance, written);
            return 1;
        }
        if (self.superseded(utterance->request)) {
            utterance->cut = true;
            return 1;
        }
        return 0;
    }

    bool superseded(unsigned request) {
        const std::lock_guard lock(mutex_);
        return requests_ != request;
    }

    // One line when the sound output starts failing, not one per text.
    void report_sink(Utterance& utterance, const Status& status) {
        utterance.sink_error = true;
        if (!sink_failed_) {
            log_.warning("[speak] no sound output: " + status.error());
        }
        sink_failed_ = true;
    }

    // The voice of `language` from now on; each change from the Portuguese
    // one the kiosk starts with is one log line. A voice that cannot be
    // loaded is said once; its texts are then read with the voice in use.
    void use_voice(VisitorLanguage language) {
        if (voice_ == language) {
            return;
        }
        const char* name = voice_name(language);
        const espeak_ng_STATUS status = espeak_ng_SetVoiceByName(name);
        if (status == ENS_OK) {
            if (language != voice_.value_or(VisitorLanguage::portuguese)) {
                log_("[speak] voice " + std::string(name) + " for " +
                     std::string(code_of(language)));
            }
            voice_ = language;
            return;
        }
        if (!missing_voices_.contains(language)) {
            missing_voices_.insert(language);
            log_.warning("[speak] no espeak-ng voice " + std::string(name) + " for " +
                         std::string(code_of(language)) + ": " + status_text(status) +
                         "; reading it with the voice in use");
        }
    }

    void speak(const Request& next, unsigned request) {
        if (!ensure_engine()) {
            return;
        }
        use_voice(next.language);
        const std::string& text = next.text;
        espeak_SetSynthCallback(&EspeakSpeaker::on_samples);
        Utterance utterance{.self = this, .request = request};
        const espeak_ng_STATUS status =
            espeak_ng_Synthesize(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                 espeakCHARS_UTF8, nullptr, &utterance);
        if (utterance.begun) {
            sink_->end(utterance.cut || utterance.sink_error);
            if (!utterance.sink_error) {
                sink_failed_ = false;
            }
        }
        if (status != ENS_OK && status != ENS_SPEECH_STOPPED) {
            log_.warning("[speak] synthesis failed: " + status_text(status));
        }
    }

    LogSink log_;
    std::unique_ptr<AudioSink> sink_;
    SpeakerOptions options_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable quiet_;
    std::optional<Request> pending_;
    unsigned requests_ = 0;
    bool speaking_ = false;
    bool stopping_ = false;

    // Touched by the worker thread only.
    bool engine_failed_ = false;
    bool sink_failed_ = false;
    // The voice this speaker last set; none before its first text (the
    // process's one engine may hold another speaker's).
    std::optional<VisitorLanguage> voice_;
    std::set<VisitorLanguage> missing_voices_;

    std::thread worker_;  // last: starts once everything above is built
};

}  // namespace

std::unique_ptr<Speaker> make_espeak_speaker(LogSink log, std::unique_ptr<AudioSink> sink,
                                             SpeakerOptions options) {
    return std::make_unique<EspeakSpeaker>(std::move(log), std::move(sink), options);
}

const char* voice_name(VisitorLanguage language) {
    switch (language) {
        case VisitorLanguage::portuguese:
            return "pt-br";
        case VisitorLanguage::spanish:
            // Latin American Spanish: the Spanish-speaking visitors of a
            // Brazilian unit come from its neighbours, not from Spain.
            return "es-419";
        case VisitorLanguage::english:
            // American English, the variety most visitors who read English
            // in South America hear.
            return "en-us";
    }
    return "pt-br";
}

std::unique_ptr<AudioSink> make_sink_from_environment() {
    const char* dir = std::getenv(kSpeechWavDirVariable);
    if (dir != nullptr && *dir != '\0') {
        return make_wav_folder_sink(dir);
    }
    return make_device_sink();
}

}  // namespace turnora::speech
