// The SDK developer tools (Optimized configuration only): a toolbox for authoring tools.
// They find other applications' windows and drop files onto them, show the folder, open and
// save dialogs, name special and temporary folders, read file times and checksums, resolve
// shell shortcuts, make and clean up temporary files and folders, delete folder trees,
// unpack a "PARC" archive to disk, size windows, and run the external model converter and
// shader compiler. No game path calls them.
//
// Results are 0 for success and E_FAIL for failure unless stated otherwise. Paths are in the
// shared state's path encoding (UTF-8 with the wide-path switch on, otherwise the code page);
// dialog titles and filters are always UTF-8.
#pragma once

#if KOVRA_OPTIMIZED

#include <cstdint>

#include "platform/kovra_ui.h"
#include "sl/qel_sl_string.h"

namespace put {

// ---- windows ----------------------------------------------------------------------------------

// A list of window handles: items from the global allocation operators, growing by half
// (rounded up to a multiple of 8).
struct window_list_t {
    HWND* items = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
};

// Every top-level window whose class name matches the pattern, in enumeration order, is
// appended to the list. Flag bit 0 set: the pattern occurs anywhere in the class name;
// clear: the whole class name equals it; ASCII letters compare without case either way.
window_list_t* find_windows(window_list_t* out, const char* pattern, uint32_t flags);
void free_windows(window_list_t* list);

// Posts the files as a shell drop (WM_DROPFILES with a DROPFILES block of byte names) to
// each window of the list; the receiver owns and frees the block. A block whose post fails
// is freed here. 0, or E_FAIL when a block could not be made or posted.
HRESULT post_drop_files(const window_list_t* list, const qel::string_t* names, uint32_t count);
HRESULT post_drop_files_to(HWND window, const qel::string_t* names, uint32_t count);

// Sizes the window so that its client area has the given size (a negative width or height
// keeps the current one); a second window's outer height is added to the height. 0.
HRESULT resize_client(HWND window, int32_t width, int32_t height, HWND second);
// Invalidates the whole client area without erasing and updates the window.
BOOL redraw_window(HWND window);

// ---- dialogs ---------------------------------------------------------------------------------
// The current directory is the same after a dialog as before it.

// The chosen folder into 1040 bytes (UTF-8 with the wide-path switch, otherwise Shift-JIS).
HRESULT browse_folder(char* path, HWND owner, const char* title, const char* initial_folder);
// `file` is a 1040-byte buffer holding the proposed name; it receives the chosen path. The
// filter is a text of "|"-separated pairs ("Text|*.txt|All|*.*").
HRESULT open_file_dialog(char* file, HWND owner, const char* title, const char* initial_folder, const char* filter,
                         const char* default_extension);
HRESULT save_file_dialog(char* file, HWND owner, const char* title, const char* initial_folder, const char* filter,
                         const char* default_extension);

// ---- folders and files -------------------------------------------------------------------------

// The user's local application-data folder, or the roaming one when the first is unavailable;
// the string form is empty, the buffer form (at least 260 bytes) false, when neither is.
qel::string_t* get_special_folder(qel::string_t* out, HWND owner, bool create);
bool get_special_folder_path(char* path, HWND owner, bool create);
// The process's current directory; empty when it cannot be read.
qel::string_t* get_current_directory(qel::string_t* out);
// The folder of a module's file (null: the program) into 1040 bytes, without a closing separator.
HRESULT get_module_directory(char* path, HMODULE module);
// The attribute word of the first match of a path (wildcards allowed), 0 when none.
uint32_t get_file_attributes(const char* path);
// CRC-32C of a whole file (an "SLLZ" container unpacked first); 0 when it cannot be loaded.
uint32_t file_crc32c(const char* path);
// Kind (low 31 bits): 0 creation, 1 last access, other last write; negative: local time.
HRESULT get_file_time(SYSTEMTIME* out, const char* path, int32_t kind);
HRESULT get_file_time_raw(uint64_t* out, const char* path, int32_t kind);
// The module's version text (at most size - 1 characters) from the named version block, or
// from the default FileVersion blocks. This platform's program files carry no version
// resource, so both answer the failure result (E_FAIL, and version 0).
HRESULT get_module_version_string(HMODULE module, char* out, int32_t size, const char* block);
uint32_t get_module_version(HMODULE module);
// The target of a shell shortcut (COM initialised on the calling thread). The string form is
// empty when a step failed; the buffer form (1040 bytes) then holds the shortcut path itself
// and returns the result of the last step that ran.
qel::string_t* resolve_shortcut(qel::string_t* out, HWND owner, const char* shortcut);
HRESULT resolve_shortcut_path(char* path, HWND owner, const char* shortcut);

// A new empty file "<temp><prefix><pid:8 hex><counter:16 hex>.<extension>" (forward slashes),
// made exclusively; a taken name moves the counter on, for at most kTempTries names. Empty
// when the temporary folder is unknown or no name could be made.
constexpr uint32_t kTempTries = 256;
qel::string_t* make_temp_file(qel::string_t* out, const char* prefix, const char* extension);
// The same for a folder (no extension); the result ends in "/".
qel::string_t* make_temp_folder(qel::string_t* out, const char* prefix);
// make_temp_file with the extension "tmp", into 1040 bytes.
HRESULT make_temp_file_name(char* path, const char* prefix);
// Deletes "<temp><prefix>*.tmp" files; the number of deletions tried.
int32_t delete_temp_files(const char* prefix);
// Deletes a folder tree (not a file, a read-only or a system folder).
HRESULT delete_folder(const char* path, bool allow_undo);
// Writes every file of an archive under the destination folder, keeping its tree. Names that
// would leave the destination are refused. The number of files written, or E_FAIL.
int32_t unpack_archive(const char* destination, const char* archive);

// ---- others ---------------------------------------------------------------------------------------

// CPUID leaf 1: the processor signature (EAX) and feature flags (ECX), each where asked.
uint32_t get_cpu_signature(uint32_t* signature, int32_t* features);
// Copies the source with its terminator; returns the destination.
char* string_copy(char* destination, const char* source);
// The next token of a text (null: go on where the context stands), re-entrant strtok.
char* string_token(char* text, const char* delimiters, char** context);

// ---- external programs ------------------------------------------------------------------------------
// Programs are started from an absolute path with an argument vector, never through a shell.
// An argument (or program path) holding a quotation mark or a line break is refused.

// Starts the program; with `wait`, blocks until it ends. E_FAIL when it cannot start, when
// an argument is refused, or (with `wait`) when it ends with a status other than 0.
HRESULT shell_execute(const char* program, const char* const* arguments, uint32_t count, bool wait);

// The model converter and the shader compiler are each one configured absolute program path
// (null clears it). E_FAIL for a relative path or one a program path may not hold.
HRESULT set_model_converter(const char* program);
HRESULT set_shader_compiler(const char* program);
// 0 and the configured path in `out` when that program exists; otherwise E_FAIL, `out` untouched.
HRESULT find_model_converter(qel::string_t* out);
HRESULT find_shader_compiler(qel::string_t* out);
// The same as a new string object (give it back with delete_path), or null.
qel::string_t* new_model_converter_path();
qel::string_t* new_shader_compiler_path();
void delete_path(qel::string_t* path);

// Batch command texts of the model converter (importer: 0 the default importer, otherwise
// the alternative one; extra text, when given, ends the exporter line). Return `out`.
qel::string_t* make_mesh_batch(qel::string_t* out, int32_t importer, const char* extra);
qel::string_t* make_motion_batch(qel::string_t* out, int32_t importer, const char* extra);
qel::string_t* make_collision_batch(qel::string_t* out, int32_t importer, const char* extra);
qel::string_t* make_second_motion_batch(qel::string_t* out, int32_t importer, const char* extra);
// Runs the converter over a temporary batch file: true when it ran and ended with status 0.
bool run_model_converter(const qel::string_t* converter, const char* output, const qel::string_t* batch,
                         const char* input);

struct shader_define_t {
    const char* name;
    const char* value;  // null: defined without a value
};
// Compiles a shader: the compiler's messages go to `message` (empty when it wrote none);
// 0 when the compiler ran and ended with status 0, otherwise E_FAIL.
HRESULT compile_shader(const qel::string_t* compiler, qel::string_t* message, const char* profile, const char* output,
                       const char* source, const shader_define_t* defines, uint32_t define_count,
                       const qel::string_t* includes, uint32_t include_count);
// compile_shader with the profile "vs_5_0", "ps_5_0", "cs_5_0" or "fx_5_0".
HRESULT compile_vs(const qel::string_t* compiler, qel::string_t* message, const char* output, const char* source,
                   const shader_define_t* defines, uint32_t define_count, const qel::string_t* includes,
                   uint32_t include_count);
HRESULT compile_ps(const qel::string_t* compiler, qel::string_t* message, const char* output, const char* source,
                   const shader_define_t* defines, uint32_t define_count, const qel::string_t* includes,
                   uint32_t include_count);
HRESULT compile_cs(const qel::string_t* compiler, qel::string_t* message, const char* output, const char* source,
                   const shader_define_t* defines, uint32_t define_count, const qel::string_t* includes,
                   uint32_t include_count);
HRESULT compile_fx(const qel::string_t* compiler, qel::string_t* message, const char* output, const char* source,
                   const shader_define_t* defines, uint32_t define_count, const qel::string_t* includes,
                   uint32_t include_count);

}  // namespace put

#endif  // KOVRA_OPTIMIZED
