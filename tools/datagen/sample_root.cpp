// The sample root's list of files and its writer.
#include "tools/datagen/sample_root.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/datagen/aet_writers.h"
#include "tools/datagen/ai_chip_writers.h"
#include "tools/datagen/ai_writers.h"
#include "tools/datagen/auth3d_writers.h"
#include "tools/datagen/chritm_writers.h"
#include "tools/datagen/cs_writers.h"
#include "tools/datagen/ctrl_writers.h"
#include "tools/datagen/trn_cmd_writers.h"
#include "tools/datagen/field_coli_writer.h"
#include "tools/datagen/font_writers.h"
#include "tools/datagen/item_writers.h"
#include "tools/datagen/kot_writers.h"
#include "tools/datagen/light_writers.h"
#include "tools/datagen/motion_writers.h"
#include "tools/datagen/objset_writers.h"
#include "tools/datagen/parc_writer.h"
#include "tools/datagen/render_writers.h"
#include "tools/datagen/sound_writers.h"
#include "tools/datagen/rob_writers.h"
#include "tools/datagen/score_writers.h"
#include "tools/datagen/sprite_writers.h"
#include "tools/datagen/stage_samples.h"
#include "tools/datagen/wind_writer.h"

namespace datagen {
namespace {

namespace fs = std::filesystem;

bool in_data_archive(const std::string& path) { return path.rfind(kDataPathPrefix, 0) == 0; }

// A relative path of plain components: the writer never leaves its directory.
bool stays_inside(const std::string& path)
{
    const fs::path p(path);
    if (path.empty() || p.is_absolute()) return false;
    for (const fs::path& part : p)
        if (part == ".." || part == ".") return false;
    return true;
}

// What stands at a path in a directory's place, from its stat mode.
const char* kind_of(mode_t mode)
{
    return S_ISREG(mode)    ? "a file"
           : S_ISFIFO(mode) ? "a FIFO"
           : S_ISCHR(mode)  ? "a character device"
           : S_ISBLK(mode)  ? "a block device"
           : S_ISSOCK(mode) ? "a socket"
                            : "something other than a directory";
}

// Makes a directory with the folders above it, each in turn from the top; false with a message
// naming the step in the way (the first that is no directory and cannot be made) and why: what
// is in its place, or the system's reason (a parent that may not be written, a read-only disk).
bool make_directory(const fs::path& dir, std::string* error)
{
    if (std::error_code seen; fs::is_directory(dir, seen)) return true;
    fs::path step;
    for (const fs::path& part : dir) {
        step /= part;
        struct stat st {};
        if (stat(step.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) continue;
            *error = "cannot make the directory '" + step.string() + "': " + kind_of(st.st_mode) + " is in its place";
            return false;
        }
        // Made meanwhile by another writer (EEXIST) is as good as made here.
        if (mkdir(step.c_str(), 0777) != 0 && errno != EEXIST) {
            *error = "cannot make the directory '" + step.string() + "': " + std::strerror(errno);
            return false;
        }
    }
    if (std::error_code seen; fs::is_directory(dir, seen)) return true;
    *error = "cannot make the directory '" + dir.string() + "': something other than a directory is in its place";
    return false;
}

// The name a file is written under beside its own name until its rename, ".NAME.PID.N.part";
// whether `entry` is such a name for `name`.
std::string part_file_name(const std::string& name, uint32_t serial)
{
    return "." + name + "." + std::to_string(getpid()) + "." + std::to_string(serial) + ".part";
}

bool is_part_file_name(const std::string& entry, const std::string& name)
{
    const std::string head = "." + name + ".";
    const std::string tail = ".part";
    if (entry.size() <= head.size() + tail.size() || entry.rfind(head, 0) != 0 ||
        entry.compare(entry.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string middle = entry.substr(head.size(), entry.size() - head.size() - tail.size());
    const size_t dot = middle.find('.');
    return dot != 0 && dot != std::string::npos && dot + 1 != middle.size() &&
           middle.find_first_not_of("0123456789.") == std::string::npos && middle.find('.', dot + 1) == std::string::npos;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Writes a file whole or not at all: its bytes go to a file of another name beside it, which
// is renamed to the file's name when every byte is written and closed. A reader of the root
// meanwhile sees the old file or the new one, never one half written (nor the old one rewritten
// in place), and a write that fails (a full disk, a file size limit) leaves no cut file behind
// that looks like the whole one: what was written is removed, and the old file stays.
//
// The part file is held under an exclusive lock from its creation to its rename, so that a
// cleaner (remove_stale_part_files) tells a file being written from one whose writer has ended,
// whatever the writer's name and state. A cleaner may take a part file in the instant between its
// creation and its lock: the writer then finds it gone from its name and makes another.
//
// With to_disk, the bytes reach the disk (fsync) before the rename, and the directory's new entry
// after it: a crash or power loss right after a write leaves the old file or the new one whole
// under the name, never an empty or cut one.
bool write_file(const fs::path& file, const Bytes& bytes, std::string* error, bool to_disk)
{
    if (!make_directory(file.parent_path(), error)) return false;
    static std::atomic<uint32_t> serial{0};
    fs::path partial;
    auto fail = [&](int number, bool created) {
        if (created) unlink(partial.c_str());
        *error = "cannot write '" + file.string() + "': " +
                 (number != 0 ? std::strerror(number) : std::string("its part file was removed as it was made"));
        return false;
    };
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        if (attempt == 8) return fail(0, false);
        partial = file.parent_path() / part_file_name(file.filename().string(), serial++);
        fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return fail(errno, false);
        // A file system without such locks gives the cleaner none either, which then leaves the file.
        int locked;
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        struct stat held {}, named {};
        if (locked == 0 && (fstat(fd, &held) != 0 || held.st_nlink == 0 || lstat(partial.c_str(), &named) != 0 ||
                            !same_file(held, named))) {
            close(fd);  // taken by a cleaner: the name is no longer this file's
            fd = -1;
        }
    }
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int number = n < 0 ? errno : ENOSPC;
            close(fd);
            return fail(number, true);
        }
        done += size_t(n);
    }
    if (to_disk && fsync(fd) != 0) {
        const int number = errno;
        close(fd);
        return fail(number, true);
    }
    // A second descriptor keeps the lock past the checked close, until the rename.
    const int lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock < 0) {
        const int number = errno;
        close(fd);
        return fail(number, true);
    }
    if (close(fd) != 0) {
        const int number = errno;
        close(lock);
        return fail(number, true);
    }
    const int renamed = rename(partial.c_str(), file.c_str()) == 0 ? 0 : errno;
    close(lock);
    if (renamed != 0) return fail(renamed, true);
    if (to_disk) {
        const int dir = open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int number = dir < 0 || fsync(dir) != 0 ? errno : 0;
        if (dir >= 0) close(dir);
        // The file is whole under its name; only its entry may not have reached the disk.
        if (number != 0) {
            *error = "cannot write '" + file.string() + "': its directory could not be flushed to disk: " +
                     std::strerror(number);
            return false;
        }
    }
    return true;
}

// The folders under dir that write_root writes into, each with the names it writes there.
std::map<fs::path, std::set<std::string>> written_names(const std::string& dir, const std::vector<SampleFile>& files)
{
    std::map<fs::path, std::set<std::string>> names;
    names[fs::path(dir)].insert(std::string(kDataArchiveName));
    for (const SampleFile& file : files) {
        if (in_data_archive(file.path) || !stays_inside(file.path)) continue;
        const fs::path path = fs::path(dir) / file.path;
        names[path.parent_path()].insert(path.filename().string());
    }
    return names;
}

}  // namespace

const std::vector<SampleFile>& sample_root_files()
{
    // One entry per file a loader of the module reads; see sample_root.h.
    static const std::vector<SampleFile> files = [] {
        std::vector<SampleFile> list;
        for (const SampleMotionFile& f : sample_motion_files())
            list.push_back({std::string(kDataPathPrefix) + f.path, f.what, f.write});
        for (const SampleSoundFile& f : sample_sound_files()) list.push_back({f.path, f.what, f.write});
        // The object sets the data boot waits for (1, 20 and 21): set 1 lies loose, 20 and 21 in
        // one archive (20's members packed, so its texture set is streamed; 21's stored). The
        // sets a match loads lie loose.
        const std::string objset = std::string(kDataPathPrefix) + "rom/objset/";
        list.push_back({objset + "obj_db.bin",
                        "object-set database: sets 1, 20, 21, the characters' bodies and the stages", sample_objset_db});
        list.push_back({objset + "cmn_obj.bin", "object file of set 1: one quad object", [] { return sample_objset_file(1); }});
        list.push_back({objset + "cmn_tex.bin", "texture set of set 1: one 4 x 4 texture", sample_texture_set});
        list.push_back({objset + "effcmn.farc", "object and texture files of sets 20 and 21", sample_objset_archive});
        for (const SampleObjsetFile& f : sample_objset_files())
            list.push_back({std::string(kDataPathPrefix) + f.path, f.what, f.write});
        // The jingles and the continue loop of a versus match, played as streams on port 0.
        static const char* const kMatchStreams[][2] = {
            {"kovra_media/rom/sound/bgm/kovra_jng_win.adx", "stream: the win jingle"},
            {"kovra_media/rom/sound/bgm/kovra_jng_win_5.adx", "stream: the win jingle of 5 to 9 wins in a row"},
            {"kovra_media/rom/sound/bgm/kovra_jng_win_10.adx", "stream: the win jingle of 10 wins in a row"},
            {"kovra_media/rom/sound/bgm/kovra_jng_los.adx", "stream: the losing jingle"},
            {"kovra_media/rom/sound/bgm/kovra_jng_kot_win_league.adx", "stream: the licence class-up music"},
            {"kovra_media/rom/sound/bgm/kovra_jng_ovr.adx", "stream: the game-over jingle"},
            {"kovra_media/rom/sound/bgm/kovra_jng_cha.adx", "stream: the newcomer's jingle"},
            {"kovra_media/rom/sound/bgm/kovra_lp_cnt.adx", "stream: the continue loop"},
            {"kovra_media/rom/sound/bgm/kovra_jng_ld1.adx", "stream: the loading screen's music"},
            {"kovra_media/rom/sound/bgm/kovra_bgm_sel.adx", "stream: the select screens' music"},
            {"kovra_media/rom/sound/bgm/xq5b_tkv.adx", "stream: the main menu's music"},
            {"kovra_media/rom/sound/bgm/xq5b_tad.adx", "stream: the customize music"},
            {"kovra_media/rom/sound/bgm/kovra_lp_nam.adx", "stream: the result screen's music"},
            {"kovra_media/rom/sound/bgm/xq5b_tti.adx", "stream: the online lobby's first music"},
        };
        for (const auto& stream : kMatchStreams) list.push_back({stream[0], stream[1], stream_file_image});

        list.push_back({std::string(kDataPathPrefix) + "rom/2d/aet_db.bin",
                        "2D layout database: the sets and scenes a run plays", sample_aet_db});
        for (const SampleAetSetFile& f : sample_aet_set_files())
            list.push_back({std::string(kDataPathPrefix) + f.path, f.what, f.write});
        for (const SampleCtrlFile& f : sample_ctrl_files())
            list.push_back({std::string(kDataPathPrefix) + f.path, f.what, sample_ctrl_file});
        for (const SampleTrnCmdFile& f : sample_trn_cmd_files())
            list.push_back({std::string(kDataPathPrefix) + f.path, f.what, sample_trn_cmd_file});
        list.push_back({std::string(kDataPathPrefix) + "rom/rob/rob_mot_tbl.bin",
                        "fighters' common motion table (21 characters) and hit-reaction table (108 types)",
                        sample_rob_mot_tbl});
        list.push_back({std::string(kDataPathPrefix) + "rom/chritm_tbl.farc",
                        "character item tables: every character's but 19's, six items, the items of the character's "
                        "preset look, and costume rows 0 to 9 and 12",
                        sample_chritm_archive});
        // The stages: each one's field collision, lighting files (image-based lighting, light,
        // fog, glow, wind and correction texts, read at start-up for stage 0 and when a stage
        // loads), cue sheet and music.
        for (const SampleStageFile& f : sample_stage_files()) list.push_back({f.path, f.what, f.write});
        // The sprite database and its one set, which the data boot loads as a resident set.
        list.push_back({std::string(kDataPathPrefix) + "rom/2d/spr_db.bin",
                        "sprite database: set 0 (three sprites, two textures) and the screens' sets", sample_spr_db});
        list.push_back({std::string(kDataPathPrefix) + "rom/2d/spr_sample.farc",
                        "sprite set 0 as a compressed archive member: two textures, three sprites",
                        sample_spr_set_farc});
        for (const SampleSprSetFile& f : sample_spr_set_files())
            list.push_back({std::string(kDataPathPrefix) + f.path, f.what,
                            [id = f.id] { return sample_spr_set_farc_of(id); }});
        // The font map of the text print context, read by the data boot.
        list.push_back({std::string(kDataPathPrefix) + "rom/fontmap.bin",
                        "font map: the letters A to Z of fonts 1 and 2", sample_fontmap});
        // The brush face of the font images, read at boot for its glyph caches.
        list.push_back({std::string(kDataPathPrefix) + "rom/font_image/font_kanteiryu.bin",
                        "font image face: the half-width digits and capital letters", sample_font_face});
        list.push_back({"kovra_data/rom/objset/tex_db.bin",
                        "texture database: ids and names of the test textures and of every sample set's texture",
                        sample_tex_db});
        list.push_back({"kovra_data/w64/shader_qel_w64.farc", "shader archive: every program of the shader table",
                        [] { return shader_archive_image(); }});
        // The authored-scene database and its base-offset settings, read by the boot data task,
        // and every category's archive: the resident ones the boot loads, the characters' and
        // stages' ones a match loads.
        list.push_back({std::string(kDataPathPrefix) + "rom/auth_3d/auth_3d_db.bin",
                        "authored-scene database: the resident, character and stage categories and their scenes",
                        sample_auth3d_db});
        list.push_back({std::string(kDataPathPrefix) + "rom/auth_3d/auth_3d_setting.bin",
                        "authored-scene base offsets (none)", sample_auth3d_setting});
        for (const std::string& category : sample_auth3d_categories())
            list.push_back({std::string(kDataPathPrefix) + "rom/auth_3d/" + category + ".farc",
                            "authored-scene category archive " + category,
                            [category] { return sample_auth3d_category(category); }});
        list.push_back({std::string(kDataPathPrefix) + "rom/gm_itm_tbl.farc",
                        "game item table: a short list of each kind for character 0", sample_gm_itm_tbl});
        list.push_back({std::string(kDataPathPrefix) + "rom/game_score.txt",
                        "score settings: home stages, routes, levels, formula and rewards", [] {
                            const std::string text = game_score_text(sample_game_score_pairs());
                            return Bytes(text.begin(), text.end());
                        }});
        // Every AI file that a table names, which the match set-up queues for a computer side: the
        // character-to-file table's and the built-in opponents' (file 2500 in binary form, the
        // others as text).
        for (const AiSampleFile& f : ai_named_files()) {
            char name[32];
            std::snprintf(name, sizeof(name), "rom/rob_ai/ai_data_%04d.txt", f.number);
            list.push_back({std::string(kDataPathPrefix) + name,
                            "AI file of character " + std::to_string(f.chara) + (f.number == 2500 ? " (binary record)" : " (text)"),
                            [f] { return ai_sample_file(f); }});
        }
        // The chip table and the team-battle enemy data, whose loads no start-up of this system
        // makes (the enemy data is read by the terminal's start-up alone).
        list.push_back({std::string(kDataPathPrefix) + "rom/gm_chip_tbl.farc",
                        "chip table: four chips, one of each effect", sample_gm_chip_tbl});
        list.push_back({std::string(kDataPathPrefix) + "rom/rob_ai/kotrial_enemy_data.txt",
                        "team-battle enemy data: six enemies, two teams, two areas, a zone, the intruders and a wanderer",
                        sample_kot_enemy_data});
        list.push_back({std::string(kDataPathPrefix) + "rom/resident.farc",
                        "resident archive: the first character's body object file, served from memory",
                        sample_resident_archive});
        list.push_back({std::string(kDataPathPrefix) + "rom/licence_challenge.bin",
                        "licence challenge data: fifty challenges of one-second one-round steps against an opponent on half life, stage 0's of kind 21",
                        sample_licence_challenge_file});
        list.push_back({std::string(kDataPathPrefix) + "rom/string_array.farc",
                        "UI string table: one member per language, every id's text", [] { return string_array_archive(); }});
        return list;
    }();
    return files;
}

bool write_root(const std::string& dir, const std::vector<SampleFile>& files, std::string* error,
                const FileEdit& edit, bool to_disk)
{
    if (!make_directory(dir, error)) return false;
    auto edited = [&](const std::string& path, Bytes& bytes) { return !edit || edit(path, bytes); };
    parc_fixture::ParcWriter archive;
    std::vector<std::pair<std::string, Bytes>> loose;
    for (const SampleFile& file : files) {
        if (!stays_inside(file.path) || file.path == kDataArchiveName) {
            *error = "not a file under the root: \"" + file.path + "\"";
            return false;
        }
        Bytes bytes = file.write();
        if (!edited(file.path, bytes)) continue;
        if (in_data_archive(file.path)) {
            archive.add_file(file.path.substr(kDataPathPrefix.size()), std::move(bytes));
        } else {
            loose.emplace_back(file.path, std::move(bytes));
        }
    }
    // The archive last: it is what makes a directory a game root, so a root whose writing
    // failed part of the way is none until it is written again.
    for (const auto& [path, bytes] : loose)
        if (!write_file(fs::path(dir) / path, bytes, error, to_disk)) return false;
    Bytes image = archive.build();
    return !edited(kDataArchiveName, image) || write_file(fs::path(dir) / kDataArchiveName, image, error, to_disk);
}

void remove_stale_part_files(const std::string& dir, const std::vector<SampleFile>& files)
{
    for (const auto& [folder, written] : written_names(dir, files)) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            if (entry.empty() || entry[0] != '.') continue;
            bool ours = false;
            for (const std::string& name : written) ours = ours || is_part_file_name(entry, name);
            if (!ours) continue;
            // A lock that cannot be taken is a writer's still at work. One taken is checked to be
            // on the file that still has the name: a writer that ended with its rename is no
            // part file's writer any more.
            const int fd = open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            struct stat held {}, named {};
            if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                lstat(it->path().c_str(), &named) == 0 && same_file(held, named))
                unlink(it->path().c_str());
            close(fd);
        }
    }
}

std::string root_listing(const std::vector<SampleFile>& files)
{
    std::string text;
    auto line = [&](const std::string& indent, const std::string& path, const std::string& what) {
        std::string left = indent + path;
        if (left.size() < 34) left.resize(34, ' ');
        text += left + " " + what + "\n";
    };
    line("  ", kDataArchiveName, "the data archive (\"PARC\"), holding the data path's files:");
    bool any = false;
    for (const SampleFile& file : files) {
        if (!in_data_archive(file.path)) continue;
        line("    ", file.path.substr(kDataPathPrefix.size()), file.what);
        any = true;
    }
    if (!any) text += "    (none: no loader of the module reads a data file yet)\n";
    for (const SampleFile& file : files)
        if (!in_data_archive(file.path)) line("  ", file.path, file.what);
    return text;
}

}  // namespace datagen
