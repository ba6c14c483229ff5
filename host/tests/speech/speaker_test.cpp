/*
 * Runs the real speech synthesiser and judges it by the WAV files it leaves in a temporary folder
 * and by the lines it logs. A test hands texts to say, which returns before they are read, and
 * then waits with wait_until_quiet before it opens a file. Texts are numbered from speech-1.wav
 * on, so a file's absence shows that nothing more was read. Lengths and formats come from the sox
 * program, which must be installed. Several limits are wall-clock times.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "speech/speaker.h"
#include "speech/speech_text.h"

namespace turnora::speech {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder of its own for each test, removed at the end.
struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp overwrites the X characters in place, so it needs a writable string and not a
        // literal.
        std::string pattern = (fs::temp_directory_path() / "turnora-speech-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    // A copy would remove the same folder a second time, while the first owner may still be using
    // it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() { fs::remove_all(path); }
};

// What `sox --i OPTION FILE` says about a sound file, trimmed.
std::string sox_info(const std::string& option, const fs::path& file) {
    // The error output is merged in, so that when sox fails its complaint ends up in the returned
    // text and in the test's failure message.
    const std::string command = "sox --i " + option + " '" + file.string() + "' 2>&1";
    // The unique_ptr calls pclose on each way out; when popen fails it holds null, the loop is
    // skipped and the result is empty.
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
        // stod throws when sox printed a complaint or nothing. The failure is recorded here and -1
        // returned, which also fails the callers' lower bounds.
        ADD_FAILURE() << "sox cannot read " << wav << ": " << said;
        return -1;
    }
}

// Collects log lines under a mutex, since the speaker may log from another thread than the test's.
// The sink keeps a pointer to this object, so a Logged must outlive the speaker that was given its
// sink.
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
    // Declared last and so destroyed first, while the log and the folder it writes to still exist.
    // The other speaker tests keep the same order.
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
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

TEST(Speaker, ANewTextCutsTheOneBeingReadShortAndAnEmptyOneOnlyStops) {
    TempFolder folder;
    Logged log;
    auto speaker = make_espeak_speaker(log.sink(), make_wav_folder_sink(folder.path.string()));

    speaker->say(kLong);  // about ten seconds when read whole
    // Gives the synthesiser time to load and begin, so that there is a partly read text to cut.
    // Without the pause speech-1.wav could be missing or too short for the 0.3 second bound below.
    std::this_thread::sleep_for(800ms);
    const auto started = std::chrono::steady_clock::now();
    speaker->say("Concluir");
    ASSERT_TRUE(speaker->wait_until_quiet(30s));
    // Reading the long text to its end would take about ten seconds, so three seconds are enough
    // only if it was cut off.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << "the newer text waited";

    // Both bounds matter: more than 0.3 seconds shows that reading had begun, less than 2 that it
    // stopped early.
    const double cut = seconds_of(folder.path / "speech-1.wav");
    EXPECT_GT(cut, 0.3);
    EXPECT_LT(cut, 2.0);
    const double second = seconds_of(folder.path / "speech-2.wav");
    EXPECT_GT(second, 0.3);
    EXPECT_LT(second, 2.5);

    speaker->say(kLong);
    std::this_thread::sleep_for(500ms);
    // The empty text stops the third reading but makes no file of its own, hence no speech-4.wav.
    speaker->say("");
    ASSERT_TRUE(speaker->wait_until_quiet(1s));
    EXPECT_LT(seconds_of(folder.path / "speech-3.wav"), 1.5);
    EXPECT_FALSE(fs::exists(folder.path / "speech-4.wav"));
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}

// The 16-bit samples of a WAV file: what follows its 44-byte header.
std::string samples_of(const fs::path& wav) {
    std::ifstream in(wav, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.size() > 44 ? bytes.substr(44) : std::string();
}

TEST(Speaker, ReadsEachLanguageWithItsOwnVoiceAndSaysEachChange) {
    TempFolder folder;
    Logged log;
    auto speaker = make_espeak_speaker(log.sink(), make_wav_folder_sink(folder.path.string()));
    // The same words in every voice: only the voice can make them sound different.
    constexpr const char* kWords = "Turno emitido";
    // English comes twice in a row, to show that an unchanged language logs nothing. Six texts
    // therefore give only four log lines.
    const VisitorLanguage said[] = {VisitorLanguage::portuguese, VisitorLanguage::spanish,
                                    VisitorLanguage::english,    VisitorLanguage::english,
                                    VisitorLanguage::portuguese, VisitorLanguage::spanish};
    for (const VisitorLanguage language : said) {
        speaker->say(kWords, language);
        // Waiting after each text keeps the next one from cutting it short, so each file holds the
        // whole phrase.
        ASSERT_TRUE(speaker->wait_until_quiet(30s));
    }
    // Latin American Spanish and American English; the kiosk starts in
    // Portuguese, so its first text changes nothing.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "[speak] voice es-419 for es",
                             "[speak] voice en-us for en",
                             "[speak] voice pt-br for pt-BR",
                             "[speak] voice es-419 for es",
                         }));
    std::vector<std::string> heard;
    // Files count from 1 but heard from 0, so heard[i - 1] belongs to speech-i.wav.
    for (std::size_t i = 1; i <= std::size(said); ++i) {
        heard.push_back(samples_of(folder.path / ("speech-" + std::to_string(i) + ".wav")));
        // The size is in bytes: at 22050 samples a second and two bytes a sample, half a second is
        // 22050 bytes.
        EXPECT_GT(heard.back().size(), 22050U) << "text " << i << " lasts under half a second";
    }
    EXPECT_NE(heard[0], heard[1]) << "Spanish sounds as Portuguese";
    EXPECT_NE(heard[1], heard[2]) << "English sounds as Spanish";
    // Index 4 is the second Portuguese text, spoken after the voice had changed, so this also
    // shows that the change back took effect.
    EXPECT_NE(heard[2], heard[4]) << "Portuguese sounds as English";
}

TEST(SpokenLanguage, IsPortugueseUnlessTheCodeOfAnotherIsGiven) {
    struct Case {
        std::optional<std::string> code;
        std::string expected;
    };
    // Folds success and failure into one string, so a single table can hold both the language
    // codes and the error texts.
    const auto outcome = [](const Result<VisitorLanguage>& r) {
        return r ? std::string(code_of(r.value())) : "error " + r.error();
    };
    // Case does not matter, but a regional code such as es-419 is refused even though the Spanish
    // voice bears that name. The last entry shows that an overlong code is cut with an ellipsis in
    // the error, so its newline does not get in.
    const Case cases[] = {
        {std::nullopt, "pt-BR"},
        {"pt-BR", "pt-BR"},
        {"es", "es"},
        {"EN", "en"},
        {"es-419", "error unknown language \"es-419\": expected one of pt-BR, es, en"},
        {"", "error unknown language \"\": expected one of pt-BR, es, en"},
        {std::string(30, 'x') + "\n",
         "error unknown language \"xxxxxxxxxxxxxxxxxxxx…\": expected one of pt-BR, es, en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.value_or("(none)"));
        EXPECT_EQ(outcome(spoken_language(c.code)), c.expected);
    }
}

TEST(Speaker, SayReturnsAtOnceWhileTheSynthesiserLoadsAndSpeaks) {
    TempFolder folder;
    Logged log;
    auto speaker = make_espeak_speaker(log.sink(), make_wav_folder_sink(folder.path.string()));
    const auto before = std::chrono::steady_clock::now();
    speaker->say(kLong);
    speaker->say(kTicket);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 50ms);
    // The wait must time out: a speaker that dropped both texts would also return quickly above,
    // but would be quiet by now.
    EXPECT_FALSE(speaker->wait_until_quiet(200ms)) << "nothing was read aloud";
}

}  // namespace
}  // namespace turnora::speech
