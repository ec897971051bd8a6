/*
 * Lays out a temporary program folder, runs the executable in it as a child process and hands back
 * the exit status and captured output. The constructor of ProgramFolderCopy makes one temporary
 * root with the program folder and the work folder side by side; Run sends both output streams to
 * files in that root, polls until the child ends or the deadline passes, then reads the files
 * back. The destructor removes the root, so files a test wants must be read before the copy goes
 * away. The functions at the end decode what a run wrote.
 */
#include "support/program_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "platform/ide_settings.h"
#include "platform/settings_files.h"
#include "support/test_files.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The executable and the modules it loads, which the program only reads.
bool IsBinary(const fs::path& path)
{
    if (path.extension() == ".so")
        return true;
    // The error code overload keeps an unreadable file from throwing; such a file counts as not
    // binary and is copied.
    std::error_code ec;
    const fs::perms perms = fs::status(path, ec).permissions();
    return !ec && (perms & fs::perms::owner_exec) != fs::perms::none;
}

}  // namespace

ProgramFolderCopy::ProgramFolderCopy() : ProgramFolderCopy(K7_PROGRAM_DIR) {}

ProgramFolderCopy::ProgramFolderCopy(const std::string& from)
{
    root_ = MakeTempDir();
    folder_ = root_ + "/program";
    work_ = root_ + "/work";
    std::error_code ec;
    fs::create_directories(folder_, ec);
    fs::create_directories(work_, ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(from, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("k7_", 0) == 0)  // the test programs that the build puts beside the executable
            continue;
        // Settings that an earlier run of the program left in the build's folder would change what every test
        // run does: each copy starts without them, as a fresh installation does.
        if (name == kIdeIniName || name == kIdeIn2Name)
            continue;
        // The program never writes over its own executable and modules: those are linked rather than copied, which
        // saves copying a few hundred megabytes of sanitized binaries for every test that runs the program.
        std::error_code copyError;
        const std::string to = folder_ + "/" + name;
        if (entry.is_regular_file() && IsBinary(entry.path())) {
            // A hard link is the same file under a second name, so writing into it in place would
            // change the build's own file too. That is why only files the program just reads may
            // take this path.
            fs::create_hard_link(entry.path(), to, copyError);
            if (!copyError)
                continue;
            copyError.clear();  // another file system: copied after all
        }
        fs::copy(entry.path(), to, fs::copy_options::recursive, copyError);
        EXPECT_FALSE(copyError) << "copying " << entry.path() << ": " << copyError.message();
    }
    EXPECT_FALSE(ec) << "reading " << from << ": " << ec.message();
    EXPECT_TRUE(fs::exists(executable())) << executable();
}

SharedProgramFolderTest::SharedProgramFolderTest()
{
    // The counter lives as long as the process and is shared by the suites using this fixture, so
    // the folders are case1, case2 and so on, without reuse. The shared copy must exist by now;
    // SetUpTestSuite makes it before the first case is constructed.
    static int cases = 0;
    work_ = suiteProgram_->workFolder() + "/case" + std::to_string(++cases);
    std::error_code ec;
    fs::create_directories(work_, ec);
    EXPECT_FALSE(ec) << work_ << ": " << ec.message();
}

void ProgramFolderCopy::FreeReservedWords(const std::string& chip) const
{
    const std::string path = folder_ + "/USE_INC2/" + chip + ".INC";
    // The description lies in a subfolder, which the constructor copies rather than links, so this
    // edit stays within this copy. A failed ASSERT returns from this function alone, before the
    // write, and leaves the file as it was.
    std::string text = ReadFileBytes(path);
    const std::size_t incVer = text.find(".ASSEMBLY INC_VER");
    ASSERT_NE(incVer, std::string::npos) << path;
    const std::size_t lineEnd = text.find('\n', incVer);
    ASSERT_NE(lineEnd, std::string::npos) << path;
    text.insert(lineEnd + 1, ".ASSEMBLY COMMAND ENABLE_ORG4_7\n");
    WriteFileBytes(path, text);
}

ProgramFolderCopy::~ProgramFolderCopy()
{
    // With an error code the removal does not throw, which a destructor must not do. Linked
    // binaries lose only this name; the build's files remain.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

ProgramRun ProgramFolderCopy::Run(const std::vector<std::string>& args, const std::string& cwd,
                                  int timeoutSeconds) const
{
    ProgramRun run;
    // Both files are truncated by each run, so two runs of one copy must not overlap. Files also
    // spare the parent from draining pipes while it polls: a child with much output cannot block
    // on a full pipe.
    const std::string outPath = root_ + "/stdout.txt";
    const std::string errPath = root_ + "/stderr.txt";
    const std::string dir = cwd.empty() ? work_ : cwd;

    std::vector<std::string> argvText;
    argvText.push_back(executable());
    argvText.insert(argvText.end(), args.begin(), args.end());
    // These pointers lead into the strings of argvText, so that vector must be complete before
    // they are taken and stay untouched until the spawn.
    std::vector<char*> argv;
    for (std::string& a : argvText)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child carries these out in the order added: the output files are opened before the
    // change of folder, so their paths are resolved against the parent's current folder.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    // The program runs without a display, so that a command line that opens the window ends at once instead.
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("DISPLAY=") || entry.starts_with("WAYLAND_DISPLAY=") ||
            entry.starts_with("QT_QPA_PLATFORM="))
            continue;
        envp.push_back(*e);
    }
    envp.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number instead of setting errno. The run handed back then
    // still has exit code -1.
    if (rc != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(rc);
        return run;
    }

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0) {
            ADD_FAILURE() << "waitpid failed";
            return run;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // This wait blocks, but only briefly after SIGKILL, and it reaps the child so that no
            // zombie stays. The status normally names signal 9, which makes the exit code 137.
            waitpid(pid, &status, 0);
            run.timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.exitCode = 128 + WTERMSIG(status);
    run.out = ReadFileBytes(outPath);
    run.err = ReadFileBytes(errPath);
    return run;
}

std::vector<uint16_t> ProgramFileCodeWords(const std::string& file, std::size_t count)
{
    std::vector<uint16_t> words;
    // The test on the higher byte's index drops a trailing odd byte: a file of 260 or 261 bytes
    // holds two words, at 256 and 258, however large the count.
    for (std::size_t i = 0; i < count && 256 + 2 * i + 1 < file.size(); ++i)
        words.push_back(static_cast<uint16_t>(static_cast<uint8_t>(file[256 + 2 * i]) |
                                              static_cast<uint8_t>(file[256 + 2 * i + 1]) << 8));
    return words;
}

std::string ProgramFileVersionField()
{
    const std::string v = g_VersionText.substr(0, 10);
    // A version of "1.25" comes out as six spaces and the four characters; the subtraction cannot
    // wrap because the text was cut to ten above.
    return std::string(10 - v.size(), ' ') + v;
}

std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty lines in the middle are kept, but a final '\n' adds none: "a\n\nb\n" gives "a", "" and
    // "b", and empty text gives no lines.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
