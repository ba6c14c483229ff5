#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "speech/speaker.h"

namespace turnora::speech {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder of its own for each test, removed at the end.
struct TempFolder {
    fs::path path;
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "turnora-speech-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() { fs::remove_all(path); }
};

// What `sox --i OPTION FILE` says about a sound file, trimmed.
std::string sox_info(const std::string& option, const fs::path& file) {
    const std::string command = "sox --i " + option + " '" + file.string() + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        out += buffer;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

double seconds_of(const fs::path& wav) {
    const std::string said = sox_info("-D", wav);
    try {
        return std::stod(said);
    } catch (const std::exception&) {
        ADD_FAILURE() << "sox cannot read " << wav << ": " << said;
        return -1;
    }
}

struct Logged {
    std::mutex mutex;
    std::vector<std::string> lines;
    LogSink sink() {
        return [this](std::string_view line) {
            const std::lock_guard lock(mutex);
            lines.emplace_back(line);
        };
    }
};

constexpr const char* kTicket = "Sua senha é P, E, zero, zero, um, Emissão de Documentos";
constexpr const char* kLong =
    "Qual atendimento você procura? Atendimento Geral. Emissão de Documentos: RG, CPF e "
    "certidões. Assistência Social. Ouvidoria. Regularização Fundiária e Obras Privadas.";

TEST(Speaker, ReadsASentenceInPortugueseIntoAWavOfPlausibleLength) {
    TempFolder folder;
    Logged log;
    auto speaker = make_espeak_speaker(log.sink(), make_wav_folder_sink(folder.path.string()));
    speaker->say(kTicket);
    ASSERT_TRUE(speaker->wait_until_quiet(30s));

    const fs::path wav = folder.path / "speech-1.wav";
    ASSERT_TRUE(fs::exists(wav));
    EXPECT_EQ(sox_info("-c", wav), "1");
    EXPECT_EQ(sox_info("-b", wav), "16");
    // About ten words and six spelt characters: a few seconds, neither a
    // click nor a minute.
    const double seconds = seconds_of(wav);
    EXPECT_GT(seconds, 2.0);
    EXPECT_LT(seconds, 9.0);
    EXPECT_FALSE(fs::exists(folder.path / "speech-2.wav"));
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST(Speaker, ANewTextCutsTheOneBeingReadShortAndAnEmptyOneOnlyStops) {
    TempFolder folder;
    Logged log;
    auto speaker = make_espeak_speaker(log.sink(), make_wav_folder_sink(folder.path.string()));

    speaker->say(kLong);  // about ten seconds when read whole
    std::this_thread::sleep_for(800ms);
    const auto started = std::chrono::steady_clock::now();
    speaker->say("Concluir");
    ASSERT_TRUE(speaker->wait_until_quiet(30s));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << "the newer text waited";

    const double cut = seconds_of(folder.path / "speech-1.wav");
    EXPECT_GT(cut, 0.3);
    EXPECT_LT(cut, 2.0);
    const double second = seconds_of(folder.path / "speech-2.wav");
    EXPECT_GT(second, 0.3);
    EXPECT_LT(second, 2.5);

    speaker->say(kLong);
    std::this_thread::sleep_for(500ms);
    speaker->say("");
    ASSERT_TRUE(speaker->wait_until_quiet(1s));
    EXPECT_LT(seconds_of(folder.path / "speech-3.wav"), 1.5);
    EXPECT_FALSE(fs::exists(folder.path / "speech-4.wav"));
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST(Speaker, SayReturnsAtOnceWhileTheSynthesiserLoadsAndSpeaks) {
    TempFolder folder;
    Logged log;
    auto speaker = make_espeak_speaker(log.sink(), make_wav_folder_sink(folder.path.string()));
    const auto before = std::chrono::steady_clock::now();
    speaker->say(kLong);
    speaker->say(kTicket);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 50ms);
    EXPECT_FALSE(speaker->wait_until_quiet(200ms)) << "nothing was read aloud";
}

}  // namespace
}  // namespace turnora::speech
