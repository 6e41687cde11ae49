// Initialisation and finalisation of the graphics library by the process that owns the
// device.
#include "gs/qel_gs_init.h"

#include <cstring>
#include <new>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "gs/qel_gs.h"
#include "gs/qel_gs_buffer.h"
#include "gs/qel_gs_context.h"
#include "gs/qel_gs_debug.h"
#include "gs/qel_gs_pipeline_state.h"
#include "gs/qel_gs_primitive.h"
#include "gs/qel_gs_state.h"
#include "gs/qel_gs_texture.h"
#include "gs/qel_gs_vertex.h"
#include "gs/vemo_query.h"
#include "qel_gs_internal.h"
#include "sl/qel_csl_pool_heap.h"
#include "sl/qel_sl_log.h"
#include "sl/qel_sl_memory.h"
#include "sl/qel_sl_thread.h"

namespace qel {
namespace {

constexpr const char* kLibPath = "sdk/qel_lib4/source/gs/qel_gs_lib";
constexpr const char* kPoolHeapPath = "sdk/qel_lib4/include/sl/implement/qel_csl_pool_heap_implement";
constexpr char16_t kDummyClass[] = u"qel_dummy_window_class";
constexpr uint32_t kPoolBlockSize = 128, kPoolBlocks = 16384;
constexpr uint32_t kTables = 10;
// The link of an upload pool does not sit at its start, so pushes and pops on its free list must
// pass this same offset. The other two free lists use offset 0.
constexpr uint32_t kUpPoolLinkOffset = offsetof(cgs_up_pool, link);
constexpr uint32_t kTimestampQueries = 64;
constexpr UINT kReportDetail = 0x2;  // D3D11_RLDO_DETAIL

// Module-side globals.
HWND g_dummy_window = nullptr;
// Stays 0 when the class was already registered, so finalize() then leaves the class alone.
ATOM g_dummy_atom = 0;
// Holds the reference that QueryInterface added. finalize() releases it just before the device is
// destroyed.
ID3D11Debug* g_d3d_debug = nullptr;
// One block carved up among all ten handle tables. Null means each table owns its own two
// allocations, which the table's flags record.
void* g_table_block = nullptr;

HINSTANCE current_process_instance() { return reinterpret_cast<HINSTANCE>(GetCurrentProcess()); }

struct builtin_texture_t {
    const char* name;
    uint32_t format;
    uint32_t texel;
};
constexpr float kOne = 1.0f;
// All six entries are created for category 0. Categories 1 to 15 repeat only the first three, so
// the order of the rows decides which handle each texture receives.
constexpr builtin_texture_t kBuiltinTextures[6] = {
    {"dummy_white", 0x8110CD9C, 0xFFFFFFFF},   {"dummy_black", 0x8110CD9C, 0xFF000000},
    {"dummy_nmap", 0x8110CD9C, 0xFFFF8080},    {"<error_white>", 0x8110CD9C, 0x00FFFFFF},
    {"<error_black>", 0x8110CD9C, 0x00000000}, {"dummy_depth", 0x811093A9, 0x3F800000},
};

// Creates a 1x1 texture whose initial data is the single texel, with the category in the top four
// bits of the flags. The handle must equal the expected one, so no other texture may take a slot
// before these. A mismatch is reported but does not stop initialisation.
void make_builtin_texture(const builtin_texture_t& t, uint32_t category, uint32_t expected)
{
    csl_hash key;
    csl_hash::set_const(&key, t.name);
    const uint32_t h = gs::tex_create(kTex2d, 1, 1, 1, 1, t.format, kTexUsageFile, &key, category << 28, &t.texel);
    if (h != expected) sl::check_failed(sl::check_kind::ASSERT, kLibPath, expected <= 6 ? 986 : 992);
}

// Prints one record that outlived finalisation. The layer is the top four bits of its flags, the
// same place make_builtin_texture() puts the category. When KOVRA_RETAIL is nonzero it prints
// nothing.
void print_leak(const char* format, uint32_t handle, const void* record, uint32_t flags, const csl_hash& key)
{
#if !KOVRA_RETAIL
    // Copies 30 bytes and adds the terminator itself, so a name that fills the field is still a
    // valid string for %s.
    char name[31];
    std::memcpy(name, key.name, 30);
    name[30] = 0;
    sl::print(format, "qel::gs::finalize", int(handle), record, int(flags >> 28), name);
#else
    (void)format, (void)handle, (void)record, (void)flags, (void)key;
#endif
}

}  // namespace

namespace gs {

// Translates a display mode into back-buffer bits. For an unknown mode it returns false and leaves
// *bits as it was. initialize() then calls the host's break callback and carries on.
bool display_mode_bits(uint32_t display_mode, uint32_t* bits)
{
    switch (display_mode) {
    case 0x1000000: *bits = 0; return true;
    case 0x5000000: *bits = 0xC0000; return true;
    case 0x7000000: *bits = 0x40000; return true;
    default: return false;
    }
}

// Bytes for one table in the shared block: 8 per slot plus one 64-bit bitmap word per 64 slots,
// rounded up to 64 so the next table starts aligned. A capacity of 100 needs 2 words, so 8 * 102 =
// 816 bytes, rounded to 832. The 64-bit arithmetic keeps large capacities from wrapping.
uint64_t handle_table_bytes(uint32_t capacity)
{
    const uint64_t words = (uint64_t(capacity) + 63) / 64;
    return (8 * (uint64_t(capacity) + words) + 63) & ~uint64_t(63);
}

LRESULT dummy_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The stand-in paints nothing: a paint message needs no painting here.
    if (message == WM_PAINT) return 0;
    // Skipping DefWindowProcW here keeps the caption from being drawn as active. Deactivation,
    // with wparam 0, must still go through, because answering 0 to it would refuse the change.
    if (message == WM_NCACTIVATE && wparam) return 0;
    return DefWindowProcW(window, message, wparam, lparam);
}

// Builds the whole library state in dependency order: allocators, handle tables, window, device,
// per-context pools, immediate context, built-in resources, then timing. Failures of size or
// device creation undo the work through finalize() and return the error. Most later allocation
// failures are only reported, and the call goes on. A null param means default-constructed
// parameters.
HRESULT initialize(const init_param_t* param)
{
    const init_param_t defaults;
    const init_param_t& p = param ? *param : defaults;
    // Sizes the display descriptor and the free lists take.
    if (p.width > 4096 || p.height > 4096 || p.extra_contexts == 0xFFFFFFFFu) return E_INVALIDARG;

    // The parameter check comes before this, so a rejected call leaves any attached state
    // untouched. From here on the state is a new attachment.
    detach();
    attach(nullptr);
    shared_state* s = current_state();
    debug_table* d = current_debug();
    d->finalising = 0;
#if defined(__SSE__)
    // Round to nearest, denormal results flushed to zero.
    _mm_setcsr((_mm_getcsr() & ~0x6000u) | 0x8000u);
#endif

    // Allocators.
    isl_allocator* base = p.base_allocator ? p.base_allocator
                                           : std::launder(reinterpret_cast<csl_allocator*>(s->builtin_allocator));
    // Until the pool below is ready, every allocation goes to the base allocator. That is also the
    // lasting result if the pool is off or cannot be made.
    s->pool_heap = nullptr;
    s->active_allocator = base;
    if (p.small_block_pool) {
        // The pool offers 16384 blocks of 128 bytes, 2 MiB of usable space. Its memory comes from
        // the base allocator and must go back there, not to the allocator built on top of it.
        void* memory = base->allocate(uint32_t(csl_lockfree_pool_heap::get_memory_size(kPoolBlockSize, kPoolBlocks)),
                                      kPoolBlockSize);
        if (!memory) sl::check_failed(sl::check_kind::NRETAIL_ASSERT, kLibPath, 407);
        csl_lockfree_pool_heap* heap = memory ? csl_lockfree_pool_heap::create(kPoolBlockSize, kPoolBlocks, memory) : nullptr;
        if (heap) {
            auto* pool = std::launder(reinterpret_cast<csl_allocator_with_pool*>(s->pool_allocator));
            // The pool allocator lives in raw storage inside the shared state, so the old object
            // is destroyed and a new one built in place, now bound to this base and heap.
            pool->~csl_allocator_with_pool();
            new (s->pool_allocator) csl_allocator_with_pool(base, heap);
            s->pool_heap = heap;
            s->active_allocator = pool;
        } else if (memory) {
            base->free(memory);
        }
    }
    s->base_allocator = base;
    // Without an allocator of their own, resources fall back to the base allocator, not to the
    // small-block pool.
    s->resource_allocator = p.resource_allocator ? p.resource_allocator : base;

    // Handle tables: meshes, textures, vs, ps, gs, hs, ds, cs, gts, fx; sized in 64 bits.
    const uint32_t capacities[kTables] = {p.mesh_capacity,  p.texture_capacity, p.vs_capacity,    p.ps_capacity,
                                          p.stage_capacity, p.stage_capacity,   p.stage_capacity, p.cs_capacity,
                                          p.stage_capacity, p.stage_capacity};
    // The sum is kept in 64 bits because allocate() takes a 32-bit size. A total above 4 GiB - 1
    // skips the shared block and uses separate allocations.
    uint64_t total = 0;
    for (uint32_t c : capacities) total += handle_table_bytes(c);
    g_table_block = total <= 0xFFFFFFFFu ? s->active_allocator->allocate(uint32_t(total), 64) : nullptr;
    uint8_t* at = static_cast<uint8_t*>(g_table_block);
    for (uint32_t t = 0; t < kTables; ++t) {
        handle_table_t& table = s->handle_tables[t];
        const uint32_t capacity = capacities[t];
        const uint32_t words = uint32_t((uint64_t(capacity) + 63) / 64);
        if (at) {
            // Within a table's share, the slot pointers come first and the bitmap follows directly
            // after them. Advancing by handle_table_bytes() must match the sizes summed above, or
            // neighbouring tables would overlap.
            table.slots = reinterpret_cast<void**>(at);
            table.free_bitmap = reinterpret_cast<uint64_t*>(at + 8 * uint64_t(capacity));
            // Bit 0 marks storage that belongs to the shared block. finalize() tests it and must
            // not free these pointers one by one.
            table.flags = 1;
            at += handle_table_bytes(capacity);
        } else {
            // The extra 8 bytes keep the request above zero even for a table of capacity 0.
            table.slots = static_cast<void**>(sl::mem_alloc(8 * uint64_t(capacity) + 8, 16));
            table.free_bitmap = static_cast<uint64_t*>(sl::mem_alloc(8 * uint64_t(words) + 8, 16));
            table.flags = 0;
        }
        // If either array is missing, the table gets capacity 0 and acts as empty, so loops over
        // its capacity never touch the null pointer.
        table.capacity = table.slots && table.free_bitmap ? capacity : 0;
        table.first_free_word = 0;
        table.bitmap_words = table.capacity ? words : 0;
        if (table.capacity) {
            // A set bit means a free slot, so a new table starts with all bits set and all slots
            // null.
            for (uint32_t w = 0; w < words; ++w) table.free_bitmap[w] = ~uint64_t(0);
            std::memset(static_cast<void*>(table.slots), 0, 8 * uint64_t(capacity));
            table_close_all(&table);
        }
    }

    s->file_loader_switch = uint8_t(p.file_loader_switch);
    sampler_list_reserve(&s->sampler_registry, 64);

    // The external memory estimator.
    if (p.load_external_library) {
        if (HINSTANCE library = LoadLibraryA("libQelGnm_dynamic.dll")) {
            s->external_library = library;
            using entry_t = void* (*)();
            static const char* const kEntries[3] = {"libQelGnm_GetInterface3", "libQelGnm_GetInterface2",
                                                    "libQelGnm_GetInterface"};
            static const char* const kLines[3] = {QEL_SL_TAG "libQelGnm3 Load Success.\n",
                                                  QEL_SL_TAG "libQelGnm2 Load Success.\n",
                                                  QEL_SL_TAG "libQelGnm Load Success.\n"};
            // Entry points are tried from the highest interface number down, and the first one
            // found wins. Only the first also fills estimator_3.
            for (uint32_t e = 0; e < 3; ++e) {
                auto entry = reinterpret_cast<entry_t>(GetProcAddress(library, kEntries[e]));
                if (!entry) continue;
                sl::print("%s", kLines[e]);
                s->estimator = entry();
                if (e == 0) s->estimator_3 = s->estimator;
                // The option is passed by calling the third entry of the object's function table,
                // and only for the two higher interfaces.
                if (p.external_library_option && e < 2 && s->estimator) {
                    using option_t = void (*)(void*, bool);
                    (*reinterpret_cast<option_t**>(s->estimator))[2](s->estimator, true);
                }
                break;
            }
        }
    }
    // Recorded even when the library was not requested or did not load.
    if (p.external_library_option) s->external_option = 1;

    // Display mode.
    if (!display_mode_bits(p.display_mode, &s->back_buffer_mode)) {
#if !KOVRA_RETAIL
        sl::print("%s(%d): (DEBUG_BREAK)\n", kLibPath, 559);
#endif
        sl::call_host_break_callback();
    }

    // Window.
    HWND window = p.window;
    // A handle with all bits set asks for a hidden helper window. Any other value, null included,
    // is used as given.
    if (window == reinterpret_cast<HWND>(~uintptr_t(0))) {
        window = nullptr;
        WNDCLASSW wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = dummy_window_proc;
        wc.hInstance = current_process_instance();
        wc.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1));
        wc.lpszClassName = kDummyClass;
        g_dummy_atom = RegisterClassW(&wc);
        // A class left registered by an earlier run is good enough to create the window from, so
        // that error is accepted.
        if (g_dummy_atom || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
            g_dummy_window = CreateWindowExW(WS_EX_NOACTIVATE, kDummyClass, u"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                             CW_USEDEFAULT, 64, 64, GetDesktopWindow(), nullptr,
                                             current_process_instance(), nullptr);
            if (g_dummy_window) {
                ShowWindow(g_dummy_window, SW_HIDE);
                UpdateWindow(g_dummy_window);
            }
        }
        window = g_dummy_window;
    }

    // Size.
    uint32_t width = p.width, height = p.height;
    RECT r{};
    // With use_window_size, each zero dimension is filled from the client area on its own.
    // Otherwise the desktop size is used only when both are zero, so 1280 by 0 stays as it is and
    // fails the range check below.
    if (p.use_window_size) {
        if (window && GetClientRect(window, &r)) {
            if (!width) width = uint32_t(r.right);
            if (!height) height = uint32_t(r.bottom);
        }
    } else if (!width && !height && GetWindowRect(GetDesktopWindow(), &r)) {
        width = uint32_t(r.right);
        height = uint32_t(r.bottom);
    }
    // The display descriptor holds width - 1 and height - 1 in 12 bits each.
    if (width < 1 || width > 4096 || height < 1 || height > 4096) {
        finalize();
        return E_INVALIDARG;
    }

    // Display parameters and device flags.
    uint32_t device_flags = 0x20;
    if (p.debug_layer) device_flags |= 0x2;
    if (p.use_window_size) device_flags |= 0x100;
    if (p.device_switch_a) device_flags |= 0x1000000;
    if (p.device_switch_b) device_flags |= 0x20000;
    if (p.exclusive_mode) device_flags |= 0x2000000;
    vemo::create_params_t display{};
    // Width minus 1 fills bits 0 to 11 and height minus 1 bits 12 to 23, while the known display
    // modes start at bit 24. 1920 by 1080 gives 1079 << 12 | 1919 = 0x43777F before the mode is
    // added. The range check above keeps the fields apart.
    display.size_format = (height - 1) << 12 | (width - 1) | p.display_mode;
    display.flags = device_flags;
    display.window = window;
    display.output = 1;
    if (p.exclusive_mode) {
        display.refresh_numerator = p.refresh_numerator;
        display.refresh_denominator = p.refresh_denominator;
        display.adapter = p.third_mode_word;
    }

    deferred_release_start(p.release_thread != 0);
    const HRESULT created = s->device.create(&display, cqel_vemo_allocator::instance());
    // finalize() detaches the state, so the error code is kept in a local and returned afterwards.
    if (created < 0) {
        finalize();
        return created;
    }
    s->device_flags = device_flags;
    if (s->gamma != 1.0f) set_gamma(1.0f);

    if (p.debug_layer) {
        ID3D11Debug* debug = nullptr;
        if (vemo::device_binding().device &&
            vemo::device_binding().device->QueryInterface(IID_ID3D11Debug, reinterpret_cast<void**>(&debug)) == S_OK)
            g_d3d_debug = debug;
        if (g_d3d_debug) g_d3d_debug->ReportLiveDeviceObjects(kReportDetail);
    }
    s->adapter_vendor = s->device.vendor_id();
    s->swap_chain_desc = s->device.swap_chain_desc();

    // Per-context free lists: one set for every extra context and the immediate one.
    const uint64_t sets = uint64_t(p.extra_contexts) + 1;
    for (uint64_t i = 0; i < sets; ++i) {
        auto* block = static_cast<cgs_cb_pool*>(s->active_allocator->allocate(sizeof(cgs_cb_pool), 16));
        // A failed block is reported and the loop goes on, leaving the free list one entry
        // shorter.
        if (!block) sl::check_failed(sl::check_kind::ASSERT, kLibPath, 913);
        else {
            cgs_cb_pool::init(block);
            free_list_push(&s->command_block_free, block, 0);
        }
    }
    for (uint64_t i = 0; i < sets; ++i) {
        cgs_up_pool* pool = cgs_up_pool::create(p.upload_pool_size_1, p.upload_pool_size_2);
        if (!pool) sl::check_failed(sl::check_kind::ASSERT, kLibPath, 924);
        else free_list_push(&s->upload_pool_free, pool, kUpPoolLinkOffset);
    }
    for (uint64_t i = 0; i < sets; ++i) {
        // The caller's extra bytes follow the fixed record in the same block. The sum is taken in
        // 64 bits, and one that does not fit 32 bits counts as a failed allocation.
        const uint64_t bytes = sizeof(uniform_record_t) + p.context_extra_bytes;
        void* block = bytes <= 0xFFFFFFFFu ? s->active_allocator->allocate(uint32_t(bytes), 16) : nullptr;
        if (!block) sl::check_failed(sl::check_kind::ASSERT, kLibPath, 936);
        else {
            std::memset(block, 0, bytes);
            free_list_push(&s->context_state_free, block, 0);
        }
    }

    // The back buffer's size word uses 14 bits per dimension, not the 12 of the display
    // descriptor, and also stores each value minus 1. So 1919 | 1079 << 14 reads back as 1920 by
    // 1080.
    s->back_buffer_width = (s->device.back_buffer_desc().size_word & 0x3FFF) + 1;
    s->back_buffer_height = ((s->device.back_buffer_desc().size_word >> 14) & 0x3FFF) + 1;
    s->back_buffer_format = s->device.back_buffer_desc().format;

    // The immediate device context.
    auto* context = static_cast<cgs_device_context*>(s->active_allocator->allocate(sizeof(cgs_device_context), 64));
    if (!context) {
        sl::check_failed(sl::check_kind::ASSERT, kLibPath, 946);
    } else {
        cgs_device_context::construct(context);
        cgs_device_context::initialize(context, s->device.context());
        s->immediate_context = context;
    }

    system_shaders_create(p.skip_first_effect_set ? 1 : 0);
    primitive_buffers_create();

    // Textures 1-51.
    for (uint32_t i = 0; i < 6; ++i) make_builtin_texture(kBuiltinTextures[i], 0, i + 1);
    // Each further category takes three consecutive handles: category 1 has 7 to 9, and category
    // 15 has 7 + 3 * 14 = 49 to 51. finalize() releases exactly this range, so a change to these
    // counts must be made there too.
    for (uint32_t c = 1; c < 16; ++c)
        for (uint32_t i = 0; i < 3; ++i) make_builtin_texture(kBuiltinTextures[i], c, 7 + 3 * (c - 1) + i);

    dbg_print_initialize(p.debug_text_size);

    static const float kDefaultConstants[8] = {0, 0, 0, 0, 0, 0, 1, 1};
    // 32 bytes are the eight floats above. finalize() drops this buffer through cgs_cb::release.
    s->default_constant_buffer = cb_create(32, 0x401, 0, kDefaultConstants, nullptr);

    if (p.debug_layer && vemo::device_binding().device) {
        ID3D11InfoQueue* queue = nullptr;
        if (vemo::device_binding().device->QueryInterface(IID_ID3D11InfoQueue, reinterpret_cast<void**>(&queue)) ==
                S_OK &&
            queue) {
            D3D11_MESSAGE_ID deny[7] = {D3D11_MESSAGE_ID(351), D3D11_MESSAGE_ID(359), D3D11_MESSAGE_ID(354),
                                        D3D11_MESSAGE_ID(408), D3D11_MESSAGE_ID(390), D3D11_MESSAGE_ID(420),
                                        D3D11_MESSAGE_ID(3146081)};
            D3D11_INFO_QUEUE_FILTER filter{};
            filter.DenyList.NumIDs = 7;
            filter.DenyList.pIDList = deny;
            queue->AddStorageFilterEntries(&filter);
            // The stand-in's queue never breaks: the break-on-id settings have nothing to set.
            queue->Release();
        }
    }

    // The render thread.
    d->render_thread = GetCurrentThreadId();
    d->render_sid = sl::thread_sid_current_impl();
    d->timer_index = 0;
    auto* timer = static_cast<vemo::cquery_pool*>(s->active_allocator->allocate(sizeof(vemo::cquery_pool), 16));
    if (timer) {
        // The pool is raw memory from the allocator, so it is zeroed before create_timestamp()
        // runs on it.
        std::memset(static_cast<void*>(timer), 0, sizeof *timer);
        d->timer_queries = timer;
        timer->create_timestamp(kTimestampQueries);
    }

    d->latency = s->device.max_frame_latency();
    s->frames_in_flight = d->latency;
    const uint64_t frequency = s->device.timer_frequency();
    // A frequency of 0 or 1 is stored as 1, so the stored value is never zero.
    d->timer_frequency = frequency < 2 ? 1 : frequency;
    s->configured_count = p.configured_count;
    return created;
}

// Undoes initialize() and also serves as its cleanup path, so many members may still be null here.
// Anything taken from the active allocator must be freed before the pool heap goes, and anything
// tied to the device before the device goes. Returns 1, which is not a failure code, when no state
// is attached.
HRESULT finalize()
{
    shared_state* s = current_state();
    if (!s) return 1;
    debug_table* d = current_debug();
    if (d) d->finalising = 1;
    deferred_release_stop();
    if (d && d->timer_queries) {
        auto* timer = static_cast<vemo::cquery_pool*>(d->timer_queries);
        timer->release();
        s->active_allocator->free(timer);
        d->timer_queries = nullptr;
    }
    if (ID3D11DeviceContext* immediate = s->device.context()) {
        // Clearing the context drops its references to bound resources, and the wait lets the
        // device finish before those resources are released.
        immediate->ClearState();
        s->device.wait_idle();
    }
    dbg_print_finalize();
    // The built-in textures go before the scan below, so they are not listed as leaks.
    for (uint32_t h = 1; h <= 51; ++h) tex_release(h);
    if (void* cb = s->default_constant_buffer) {
        s->default_constant_buffer = nullptr;
        cgs_cb::release(static_cast<cgs_cb*>(cb));
    }
    primitive_buffers_release();

    // What is still alive: meshes, then textures.
    const handle_table_t& meshes = s->handle_tables[0];
    for (uint32_t i = 0; i < meshes.capacity; ++i) {
        // A mesh record begins with its flags word; its key follows at 32 bytes.
        if (const auto* m = static_cast<const uint8_t*>(table_get(&meshes, i + 1))) {
            uint32_t flags;
            std::memcpy(&flags, m, 4);
            csl_hash key;
            std::memcpy(static_cast<void*>(&key), m + 32, sizeof key);
            print_leak(QEL_SL_TAG "%s() mesh not free mesh_id:[%d] p_mesh:[%#p] layer:[%d] name:[%s] \n", i + 1, m,
                       flags, key);
        }
    }
    const handle_table_t& textures = s->handle_tables[1];
    for (uint32_t i = 0; i < textures.capacity; ++i)
        if (const auto* t = static_cast<const cgs_tex*>(table_get(&textures, i + 1)))
            print_leak(QEL_SL_TAG "%s() tex not free tex_id:[%d] p_tex:[%#p] layer:[%d] name:[%s] \n", i + 1, t,
                       t->flags, t->key);

    s->occlusion_query_list.count = 0;
    s->active_allocator->free(s->occlusion_query_list.entries);
    s->occlusion_query_list.entries = nullptr;
    s->occlusion_query_list.capacity = 0;

    system_shaders_release();
    sampler_state_clear();
    rasterizer_state_release_all();
    blend_state_clear();
    depth_state_release_all();

    if (auto* context = static_cast<cgs_device_context*>(s->immediate_context)) {
        cgs_device_context::finalize(context);
        s->active_allocator->free(context);
        s->immediate_context = nullptr;
    }
    // Each block's contents are released before its memory, and popping until null also copes with
    // lists that were only partly filled.
    while (void* p = free_list_pop(&s->command_block_free, 0)) {
        cgs_cb_pool::release_all(static_cast<cgs_cb_pool*>(p));
        s->active_allocator->free(p);
    }
    while (void* p = free_list_pop(&s->upload_pool_free, kUpPoolLinkOffset)) {
        // Upload pools come from cgs_up_pool::create, so they go back through destroy and the
        // library's free instead of the active allocator.
        cgs_up_pool::destroy(static_cast<cgs_up_pool*>(p));
        free(p);
    }
    while (void* p = free_list_pop(&s->context_state_free, 0)) s->active_allocator->free(p);

    if (g_d3d_debug) {
        // Reported after the library has let go of its own objects but while the device still
        // exists, so the list shows what is left.
        g_d3d_debug->ReportLiveDeviceObjects(kReportDetail);
        g_d3d_debug->Release();
        g_d3d_debug = nullptr;
    }
    s->device.destroy();
    // A destroyed device record keeps what it read of the device (latency, timer, modes): a
    // later initialisation of the record starts from a new one.
    s->device.~cdevice();
    new (&s->device) vemo::cdevice();
    signature_clear();

    s->sampler_registry.count = 0;
    s->active_allocator->free(s->sampler_registry.entries);
    s->sampler_registry.entries = nullptr;
    s->sampler_registry.capacity = 0;

    for (handle_table_t& table : s->handle_tables) {
        // This also resets tables in the shared block. Only tables without flag bit 0 own their
        // arrays.
        table_open_all(&table);
        if (!(table.flags & 1)) {
            sl::mem_free(table.slots);
            sl::mem_free(table.free_bitmap);
        }
        table = handle_table_t{};
    }
    // Freed after the loop, since the tables point into this block until they are reset.
    if (g_table_block) {
        s->active_allocator->free(g_table_block);
        g_table_block = nullptr;
    }

    if (auto* heap = static_cast<csl_lockfree_pool_heap*>(s->pool_heap)) {
        // By now every block of the pool should have been returned; one still in use is reported.
        if (heap->in_use()) sl::check_failed(sl::check_kind::ASSERT, kPoolHeapPath, 75);
        // The low bit of this word is not part of the address and is masked off. The address must
        // be read before the heap object is deleted.
        void* memory = reinterpret_cast<void*>(heap->memory_word() & ~uint64_t(1));
        delete heap;
        s->pool_heap = nullptr;
        s->base_allocator->free(memory);
    }
    isl_allocator* builtin = std::launder(reinterpret_cast<csl_allocator*>(s->builtin_allocator));
    auto* pool = std::launder(reinterpret_cast<csl_allocator_with_pool*>(s->pool_allocator));
    pool->~csl_allocator_with_pool();
    new (s->pool_allocator) csl_allocator_with_pool(nullptr, nullptr);
    // All three pointers go back to the built-in allocator, so the state keeps no pointer to an
    // allocator the caller supplied.
    s->base_allocator = s->active_allocator = s->resource_allocator = builtin;

    if (s->external_library) {
        FreeLibrary(static_cast<HINSTANCE>(s->external_library));
        // The estimator pointers came from the library, so they are cleared together with it.
        s->external_library = nullptr;
        s->estimator = nullptr;
        s->estimator_3 = nullptr;
    }
    if (g_dummy_window) {
        // Windows lets only the creating thread destroy a window, so finalize() should run on the
        // thread that initialised. The window goes first because a class cannot be unregistered
        // while one of its windows exists.
        DestroyWindow(g_dummy_window);
        g_dummy_window = nullptr;
    }
    if (g_dummy_atom) {
        UnregisterClassW(kDummyClass, current_process_instance());
        g_dummy_atom = 0;
    }
    // Finalisation is over: a texture released from now on is no longer part of it.
    if (d) d->finalising = 0;
    // Comes last because everything above still works through the attached state.
    detach();
    return 0;
}

}  // namespace gs
}  // namespace qel
