// The developer tools' external programs, played by small shell scripts that the tests
// write: each records the argument vector it received, one argument per line, and ends with
// the status the test chose.
#if KOVRA_OPTIMIZED

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sl/qel_sl_devtools.h"
#include "sl/qel_sl_file.h"
#include "sl/qel_sl_handle.h"
#include "tests/platform/scratch_dir.h"
#include "tests/support/sdk_test_pair.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Members are built in declaration order and destroyed in reverse, but the destructor body runs
// before either. TMPDIR is therefore put back while the scratch folder it names is still there.
class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() : scratch_("kovra_devprog_")
    {
        fs::create_directories(tmp());
        // The old value is copied, since a later setenv may invalidate the pointer that getenv
        // returned. The empty optional keeps "was not set" apart from "was set to an empty
        // string", and the destructor restores each case differently.
        if (const char* old = std::getenv("TMPDIR")) old_tmp_ = std::string(old);
        setenv("TMPDIR", tmp().c_str(), 1);
    }
    ~ProgramTest() override
    {
        if (old_tmp_) setenv("TMPDIR", old_tmp_->c_str(), 1);
        else unsetenv("TMPDIR");
    }
    void SetUp() override
    {
        // The handle table is started before the file system, and TearDown ends them in the
        // opposite order.
        ASSERT_EQ(qel::sl::handle_table_initialize(4096), 0);
        ASSERT_EQ(qel::sl::file_system_initialize(16, 0), 0);
    }
    void TearDown() override
    {
        // ProgramsAreOneConfiguredAbsolutePath begins by expecting nothing configured, so a path
        // left over from another test in the same process would make it fail.
        put::set_model_converter(nullptr);
        put::set_shader_compiler(nullptr);
        qel::sl::file_system_finalize();
        qel::sl::handle_table_finalize();
    }

    // The trailing slash lets the tests append a file name prefix directly.
    std::string tmp() const { return scratch_.root + "/tmp/"; }
    std::string argv_file() const { return scratch_.at("argv.txt"); }

    // An executable script that records its arguments (unless told not to), runs `body` and
    // exits with `status`.
    std::string script(const std::string& name, const std::string& body, int status, bool record = true)
    {
        const std::string path = scratch_.at(name);
        std::ofstream file(path);
        file << "#!/bin/sh\n";
        // The redirection covers the whole loop and truncates, so argv.txt holds the last
        // recording run alone and exists even when there were no arguments. printf with %s writes
        // backslashes and leading dashes unchanged, which echo might not.
        if (record) file << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << argv_file() << "'\n";
        // A body that isn't empty must end with its own newline, or the exit command would run
        // into its last line.
        file << body << "exit " << status << "\n";
        // Closing flushes the text and gives up the write handle; Linux refuses to execute a file
        // that is still open for writing.
        file.close();
        chmod(path.c_str(), 0755);
        return path;
    }

    Lines recorded() const
    {
        // A missing file gives an empty vector, the same as a run without arguments. A test that
        // must prove the program never ran checks for the file itself.
        std::ifstream in(argv_file());
        Lines lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::vector<std::string> temp_files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(tmp())) names.push_back(entry.path().filename());
        return names;
    }

    SdkTestPair pair_;
    ScratchDir scratch_;
    std::optional<std::string> old_tmp_;
};

// Writes its messages into the file named after /Fe.
const char kCompilerBody[] =
    "for a in \"$@\"; do case \"$a\" in /Fe*) printf 'warning X1: careful\\n' > \"${a#/Fe}\";; esac; done\n";

TEST_F(ProgramTest, ShaderCompilerReceivesExactlyItsArgumentVector)
{
    const std::string compiler = script("fxc.sh", kCompilerBody, 0);
    ASSERT_EQ(put::set_shader_compiler(compiler.c_str()), S_OK);
    qel::string_t path;
    ASSERT_EQ(put::find_shader_compiler(&path), S_OK);
    EXPECT_STREQ(path.c_str(), compiler.c_str());

    setenv("KOVRA_DT_INC", scratch_.at("inc").c_str(), 1);
    const qel::string_t includes[2] = {qel::string_t("%KOVRA_DT_INC%/shared"), qel::string_t("plain dir")};
    // The null value makes a define without "=": the first entry becomes /DDEBUG=1, the second
    // /DNDEBUG.
    const put::shader_define_t defines[2] = {{"DEBUG", "1"}, {"NDEBUG", nullptr}};
    const std::string output = scratch_.at("out.cso");
    const std::string source = scratch_.at("my shader.hlsl");
    qel::string_t message;
    EXPECT_EQ(put::compile_ps(&path, &message, output.c_str(), source.c_str(), defines, 2, includes, 2), S_OK);
    // Unset before the first ASSERT on the arguments, because a failing ASSERT leaves the test at
    // once and would leave the variable behind.
    unsetenv("KOVRA_DT_INC");

    const Lines argv = recorded();
    // Two includes, two defines, /Fo, /T, /Fe and the source make eight. The script writes one
    // line per argument, so an argument split at a space would raise the count.
    ASSERT_EQ(argv.size(), 8u);
    EXPECT_EQ(argv[0], "/I" + scratch_.at("inc") + "/shared");  // expanded, and not quoted
    EXPECT_EQ(argv[1], "/Iplain dir");
    EXPECT_EQ(argv[2], "/DDEBUG=1");
    EXPECT_EQ(argv[3], "/DNDEBUG");
    EXPECT_EQ(argv[4], "/Fo" + output);
    EXPECT_EQ(argv[5], "/Tps_5_0");
    // rfind with position 0 is a starts-with test. The middle of the temporary name varies, so
    // just its folder, prefix and extension are checked.
    EXPECT_EQ(argv[6].rfind("/Fe" + tmp() + "QEL_ERR", 0), 0u);
    EXPECT_EQ(argv[6].substr(argv[6].size() - 4), ".tmp");
    EXPECT_EQ(argv[7], source);
    // The messages come back and their file is gone.
    EXPECT_STREQ(message.c_str(), "warning X1: careful\n");
    EXPECT_TRUE(temp_files().empty());
}

TEST_F(ProgramTest, FailedCompilesAreFailures)
{
    const qel::string_t failing(script("fail.sh", kCompilerBody, 3).c_str());
    qel::string_t message;
    EXPECT_EQ(put::compile_vs(&failing, &message, "o.cso", "s.hlsl", nullptr, 0, nullptr, 0), E_FAIL);
    EXPECT_STREQ(message.c_str(), "warning X1: careful\n");  // what it said still comes back
    // With no includes or defines the vector is /Fo, /T, /Fe and the source, which puts the shader
    // profile at index 1.
    EXPECT_EQ(recorded()[1], "/Tvs_5_0");

    // Ended well but said nothing: success with an empty message.
    const qel::string_t quiet(script("quiet.sh", "", 0).c_str());
    // The message still holds the warning from the failed run, so finding it empty shows that a
    // quiet run replaces the old text.
    EXPECT_EQ(put::compile_cs(&quiet, &message, "o.cso", "s.hlsl", nullptr, 0, nullptr, 0), S_OK);
    EXPECT_TRUE(message.empty());

    // A compiler that is not there never starts.
    const qel::string_t missing(scratch_.at("nowhere.sh").c_str());
    EXPECT_EQ(put::compile_fx(&missing, &message, "o.cso", "s.hlsl", nullptr, 0, nullptr, 0), E_FAIL);
    EXPECT_TRUE(message.empty());
    EXPECT_TRUE(temp_files().empty());
}

TEST_F(ProgramTest, QuotesAndLineBreaksAreRefused)
{
    const qel::string_t compiler(script("fxc.sh", kCompilerBody, 0).c_str());
    qel::string_t message;
    // The value contains quotation marks around a space and a second /Fo; on a quoted command line
    // it could end its own argument and name another output.
    const put::shader_define_t quoted[1] = {{"A", "1\" /Fo\"elsewhere"}};
    const qel::string_t broken[1] = {qel::string_t("inc\nrm")};
    EXPECT_EQ(put::compile_ps(&compiler, &message, "o.cso", "s.hlsl", quoted, 1, nullptr, 0), E_FAIL);
    EXPECT_EQ(put::compile_ps(&compiler, &message, "o.cso", "s.hlsl", nullptr, 0, broken, 1), E_FAIL);
    EXPECT_EQ(put::compile_ps(&compiler, &message, "o.cso", "s\r.hlsl", nullptr, 0, nullptr, 0), E_FAIL);
    // This must come before the successful run below, which creates the file.
    EXPECT_FALSE(fs::exists(argv_file()));  // the program never ran
    EXPECT_TRUE(temp_files().empty());

    const char* arguments[1] = {"fine"};
    EXPECT_EQ(put::shell_execute("sh", arguments, 1, true), E_FAIL);  // not an absolute path
    // The same script runs with a plain argument, so the refusals above came from the texts and
    // not from the program.
    EXPECT_EQ(put::shell_execute(compiler.c_str(), arguments, 1, true), S_OK);
    EXPECT_EQ(recorded(), Lines{"fine"});
}

TEST_F(ProgramTest, ProgramsAreOneConfiguredAbsolutePath)
{
    // This value has to survive all the failing lookups up to the check further down, since a
    // failed find leaves its output alone.
    qel::string_t path("untouched");
    EXPECT_EQ(put::find_shader_compiler(&path), E_FAIL);  // nothing configured
    EXPECT_EQ(put::find_model_converter(&path), E_FAIL);
    EXPECT_EQ(put::set_shader_compiler("bin/fxc"), E_FAIL);
    // A path that begins with a %...% reference is refused here, whereas include folders have such
    // references expanded.
    EXPECT_EQ(put::set_shader_compiler("%DODE4_DORE%/bin/fxc"), E_FAIL);
    EXPECT_EQ(put::set_model_converter("/opt/conv\"erter"), E_FAIL);
    // Setting a path accepts an absolute one whose file is absent; the lookup on the next line is
    // what reports it missing.
    EXPECT_EQ(put::set_model_converter(scratch_.at("absent").c_str()), S_OK);
    EXPECT_EQ(put::find_model_converter(&path), E_FAIL);
    EXPECT_STREQ(path.c_str(), "untouched");
    EXPECT_EQ(put::new_model_converter_path(), nullptr);

    const std::string converter = script("conv.sh", "", 0);
    ASSERT_EQ(put::set_model_converter(converter.c_str()), S_OK);
    qel::string_t* made = put::new_model_converter_path();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->c_str(), converter.c_str());
    // The string from new_model_converter_path belongs to the caller and goes back through
    // delete_path.
    put::delete_path(made);
    EXPECT_EQ(put::find_model_converter(&path), S_OK);
    EXPECT_STREQ(path.c_str(), converter.c_str());
}

TEST_F(ProgramTest, BatchTexts)
{
    struct Case {
        qel::string_t* (*make)(qel::string_t*, int32_t, const char*);
        // 0 selects QelImport.dll; the rows with 1 and 7 both get QelImportAlt.dll.
        int32_t importer;
        // Text placed after the exporter's name. With null the second motion batch has nothing
        // there, while the mesh batch still carries its two fixed options.
        const char* extra;
        const char* text;
    };
    const Case cases[] = {
        {put::make_mesh_batch, 0, nullptr,
         "[QelConverter]\r\nFunction = ModelConvert\r\nImporter = QelImport.dll\r\n"
         "Exporter = QelExportGmd.dll -fast_strip -suppress_vector_warning\r\n"},
        {put::make_motion_batch, 1, "-fps 60",
         "[QelConverter]\r\nFunction = MotionConvert\r\nImporter = QelImportAlt.dll\r\n"
         "Exporter = QelExportGmt.dll -fps 60\r\n"},
        {put::make_collision_batch, 0, "-x",
         "[QelConverter]\r\nFunction = ModelConvert\r\nImporter = QelImport.dll\r\n"
         "Exporter = QelExportGct.dll -x\r\nModifier = QelPolygonFix.dll\r\n"},
        {put::make_second_motion_batch, 7, nullptr,
         "[QelConverter]\r\nFunction = MotionConvert\r\nImporter = QelImportAlt.dll\r\n"
         "Exporter = QelExportGmt2.dll\r\n"},
    };
    for (const Case& c : cases) {
        qel::string_t text;
        // The text is read through the returned pointer, so the makers must return a usable string
        // and not just fill their argument.
        EXPECT_STREQ(c.make(&text, c.importer, c.extra)->c_str(), c.text);
    }
}

TEST_F(ProgramTest, ModelConverterRunsOverABatchFile)
{
    const std::string copy = scratch_.at("batch_copy.txt");
    // The batch file is gone once the call returns, so the script copies it while it runs. The
    // loop leaves the last argument in "last", which is where the batch path is expected.
    const std::string body = "for a in \"$@\"; do last=\"$a\"; done\ncp \"$last\" '" + copy + "'\n";
    const qel::string_t converter(script("conv.sh", body, 0).c_str());
    qel::string_t batch;
    put::make_mesh_batch(&batch, 0, nullptr);

    EXPECT_TRUE(put::run_model_converter(&converter, "/out/model.gmd", &batch, "/in/model file.fbx"));
    const Lines argv = recorded();
    ASSERT_EQ(argv.size(), 4u);
    EXPECT_EQ(argv[0], "-lmsgbox");
    EXPECT_EQ(argv[1], "-i/in/model file.fbx");
    EXPECT_EQ(argv[2], "-o/out/model.gmd");
    EXPECT_EQ(argv[3].rfind(tmp() + "qel", 0), 0u);
    EXPECT_EQ(argv[3].substr(argv[3].size() - 4), ".qcb");
    std::ifstream in(copy, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Compared byte for byte, so the carriage returns must reach the disk as well.
    EXPECT_EQ(text.str(), batch.c_str());
    EXPECT_TRUE(temp_files().empty());  // the batch file is deleted

    const qel::string_t failing(script("bad.sh", "", 1).c_str());
    // Status 1 alone makes this false, and the batch file must be removed after a failed run too.
    EXPECT_FALSE(put::run_model_converter(&failing, "/o", &batch, "/i"));
    EXPECT_TRUE(temp_files().empty());
}

TEST_F(ProgramTest, ShellExecuteWaitsOnlyWhenAsked)
{
    // Recording is off because this script is not waited for: it could write argv.txt at any
    // moment and disturb the vector checked below.
    const std::string slow = script("slow.sh", "sleep 2\n", 0, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(put::shell_execute(slow.c_str(), nullptr, 0, false), S_OK);
    // Waiting would take at least the script's two seconds, so one second separates the two
    // behaviours with room for a slow start.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));

    const char* arguments[2] = {"one", "two words"};
    EXPECT_EQ(put::shell_execute(script("ok.sh", "", 0).c_str(), arguments, 2, true), S_OK);
    EXPECT_EQ(recorded(), (Lines{"one", "two words"}));
    // A waited-for program with a nonzero status counts as a failure, here 9.
    EXPECT_EQ(put::shell_execute(script("no.sh", "", 9).c_str(), arguments, 2, true), E_FAIL);
}

}  // namespace

#endif  // KOVRA_OPTIMIZED
