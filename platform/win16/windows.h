// Headless stand-in of the Windows 3.1 KERNEL, USER and GDI calls that the
// drivers make.  Handles are 16-bit values issued from tables; the clock is
// virtual and nothing ever sleeps.  The control API at the end (namespace
// win16) is for tests and the command-line host only; drivers never call it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#define WIN16_API extern "C" __attribute__((visibility("default")))
#define WIN16_CONTROL __attribute__((visibility("default")))

typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint8_t BYTE;
typedef uint16_t UINT;  // 16 bits, as on Windows 3.1
typedef int BOOL;
typedef uint16_t WPARAM;
typedef int32_t LPARAM;
typedef int32_t LRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;

typedef uint16_t HANDLE;
typedef uint16_t HINSTANCE;
typedef uint16_t HMODULE;
typedef uint16_t HTASK;
typedef uint16_t HWND;
typedef uint16_t HMENU;
typedef uint16_t HGLOBAL;
typedef uint16_t HCURSOR;
typedef void* HLOCAL;  // local blocks are only ever used as pointers

#define TRUE 1
#define FALSE 0

#define LOWORD(l) ((WORD)((DWORD)(l) & 0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define MAKELONG(low, high) ((LPARAM)(((DWORD)(WORD)(low)) | (((DWORD)(WORD)(high)) << 16)))

// Global memory flags.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

// Local memory flags.
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Messages.
#define WM_NULL 0x0000
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_KEYDOWN 0x0100
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_USER 0x0400

// Combo-box messages, answers and styles (Win16 numbering: WM_USER based).
#define CB_ADDSTRING 0x0403
#define CB_GETCOUNT 0x0406
#define CB_GETCURSEL 0x0407
#define CB_GETLBTEXT 0x0408
#define CB_GETLBTEXTLEN 0x0409
#define CB_RESETCONTENT 0x040B
#define CB_FINDSTRING 0x040C
#define CB_SELECTSTRING 0x040D
#define CB_SETCURSEL 0x040E
#define CB_OKAY 0
#define CB_ERR (-1)
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_SORT 0x0100L

// List-box messages, answers and styles.  The numbers overlap those of the
// combo box (0x407 is CB_GETCURSEL and LB_SETCURSEL): a message means what
// the receiving window's class makes of it.
#define LB_ADDSTRING 0x0401
#define LB_RESETCONTENT 0x0405
#define LB_SETSEL 0x0406
#define LB_SETCURSEL 0x0407
#define LB_GETSEL 0x0408
#define LB_GETCURSEL 0x0409
#define LB_GETTEXT 0x040A
#define LB_GETCOUNT 0x040C
#define LB_FINDSTRING 0x0410
#define LB_OKAY 0
#define LB_ERR (-1)
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_EXTENDEDSEL 0x0800L

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

struct POINT {
    int16_t x;
    int16_t y;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT, DWORD);

// KERNEL: local heap.  One heap serves the whole process (every module and
// the host); LocalInit only records its arguments.  Blocks without
// LMEM_ZEROINIT are filled with 0xA5 so that reliance on zeroes shows.
// LocalFree(NULL) is a harmless NULL; a pointer that is not a live block is
// refused (the pointer comes back) and counted as misuse.
WIN16_API BOOL LocalInit(UINT segment, UINT start, UINT end) noexcept;
WIN16_API HLOCAL LocalAlloc(UINT flags, UINT size) noexcept;
WIN16_API HLOCAL LocalFree(HLOCAL block) noexcept;

// KERNEL: global heap.  Blocks never move, so a locked pointer stays valid.
// Handles come from a table and are not reused until the numbering wraps,
// so a stale handle is seen as unknown.  Handle 0 is harmless everywhere
// (NULL, FALSE, 0); an unknown handle, an unlock of an unlocked block or a
// free of a locked block (Windows 3.1 refuses it) counts as misuse.
// GlobalUnlock answers TRUE while the block stays locked.  Blocks without
// GMEM_ZEROINIT are filled with 0xA5.
WIN16_API HGLOBAL GlobalAlloc(UINT flags, DWORD size) noexcept;
WIN16_API void* GlobalLock(HGLOBAL handle) noexcept;
WIN16_API BOOL GlobalUnlock(HGLOBAL handle) noexcept;
WIN16_API HGLOBAL GlobalFree(HGLOBAL handle) noexcept;
// Pointers are flat, so a selector means nothing here: GlobalHandle answers
// 0.  GlobalHandleFromPointer takes any address inside a live block and
// answers its handle in the low word (high word 0), or 0 when unknown.
WIN16_API DWORD GlobalHandle(UINT selector) noexcept;
WIN16_API DWORD GlobalHandleFromPointer(const void* address) noexcept;

// KERNEL: tasks and strings.
// LoadString: at most size-1 characters and the NUL; an unknown instance or
// id answers 0 and an empty text.
// wsprintf: %s %c %d %i %u %x %X, with l for 32-bit d i u x X; flags '-' and
// '0', width, precision (maximum characters for %s, minimum digits for
// integers).  Without l the argument is a 16-bit word, as Win16 passes it.
// Another character after '%' is copied as is.  Output stops at 1024
// characters and the NUL: the caller's buffer must hold that.
// lstrcmp compares bytes; lstrcmpi and AnsiUpper/AnsiLower fold ASCII and the
// ANSI accented letters (0xC0-0xDE <-> 0xE0-0xFE, not 0xD7/0xF7; 0xFF stays).
// A NULL text compares as empty.
WIN16_API HTASK GetCurrentTask(void) noexcept;
WIN16_API int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size) noexcept;
WIN16_API int wsprintf(LPSTR out, LPCSTR format, ...) noexcept;
WIN16_API int lstrcmp(LPCSTR a, LPCSTR b) noexcept;
WIN16_API int lstrcmpi(LPCSTR a, LPCSTR b) noexcept;
WIN16_API LPSTR AnsiUpper(LPSTR text) noexcept;
WIN16_API LPSTR AnsiLower(LPSTR text) noexcept;
WIN16_API LPSTR AnsiNext(LPCSTR text) noexcept;

// USER: time, timers and the message loop.  Single-threaded.
// Ticks compare by wrap-around distance: a time up to 2^31 ms ahead is
// future, anything else is due.  SetTimer without a window issues a new id;
// with a window it uses (window, id) and replaces a timer of that key.  An
// elapse of 0 counts as 1 ms; timer procedures are never called (WM_TIMER
// has lParam 0).  A timer that falls behind keeps its grid and has at most
// one WM_TIMER pending.  Order of GetMessage/PeekMessage: posted messages
// (scheduled ones join when due), then the quit of PostQuitMessage, then
// WM_TIMER.  Filters (window, first..last) work as on Windows; WM_QUIT of
// PostQuitMessage passes any filter.  A NULL msg is misuse (FALSE).
WIN16_API DWORD GetTickCount(void) noexcept;
WIN16_API UINT SetTimer(HWND window, UINT id, UINT elapse_ms, TIMERPROC procedure) noexcept;
WIN16_API BOOL KillTimer(HWND window, UINT id) noexcept;
WIN16_API BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) noexcept;
WIN16_API BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) noexcept;
WIN16_API BOOL PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
WIN16_API void PostQuitMessage(int exit_code) noexcept;
WIN16_API BOOL TranslateMessage(const MSG* msg) noexcept;
// The window the user is working in (win16::set_active_window; 0 at start).
WIN16_API HWND GetActiveWindow(void) noexcept;
WIN16_API LRESULT DispatchMessage(const MSG* msg) noexcept;

// USER: dialogs and controls.  SendMessage calls the procedure of a window
// that has one; list and combo boxes answer their messages themselves (see
// the control API below); any other message or window answers 0.  A window
// handle that is not live answers 0 and counts as misuse (also for
// GetDlgItem); a dialog without that control id answers 0 (the first
// control of the id in creation order wins).
// List and combo boxes, as Windows does: item indexes are the 16-bit wParam
// taken as signed; ADDSTRING inserts in lstrcmpi order (after equal items)
// when the box is sorted, else appends, and answers the index; an insert at
// or before the selected item moves the selection with its item.
// FINDSTRING and SELECTSTRING find the first item that begins with the
// text, ignoring case, searching from the item after wParam round to wParam
// itself; -1 (or an index outside the list) searches from the start.
// SELECTSTRING leaves the selection as it is when nothing matches.
// GETLBTEXT/GETTEXT copy the whole item and the NUL (size the buffer with
// GETLBTEXTLEN).  SETCURSEL -1 clears the selection and answers CB_ERR /
// LB_ERR, as Windows does; a combo index outside the list also clears it, a
// list-box one leaves it.  Multiple-selection lists (LBS_MULTIPLESEL or
// LBS_EXTENDEDSEL) keep a flag per item: LB_SETSEL (wParam flag, low word of
// lParam the index, -1 all), LB_GETSEL; there LB_SETCURSEL and LB_GETCURSEL
// answer LB_ERR, and LB_SETSEL on a single-selection list does too.  A NULL
// text or buffer is misuse (CB_ERR / LB_ERR).
WIN16_API LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
WIN16_API HWND GetDlgItem(HWND dialog, int id) noexcept;
WIN16_API LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

// The control API of the stand-in, for tests and the command-line host.
namespace win16 {

// A module's resources: what its resource script and module definition give.
struct StringResource {
    UINT id;
    const char* text;
};
struct ExportEntry {
    const char* name;
    UINT ordinal;
};
struct ModuleResources {
    const char* module_name;        // "QSORA7"
    const StringResource* strings;  // ended by an entry with text NULL
    const ExportEntry* exports;     // ended by an entry with name NULL
    UINT heap_size;                 // local heap of the module definition
};

// Registers a module and returns its new instance handle (never 0; 0 only
// for NULL resources or a full table).  The resources are not copied: they
// must outlive the registration.
WIN16_CONTROL HINSTANCE register_module(const ModuleResources* resources) noexcept;
WIN16_CONTROL void unregister_module(HINSTANCE instance) noexcept;
WIN16_CONTROL const ModuleResources* module_resources(HINSTANCE instance) noexcept;

// What LocalInit was last given, and how often it was called since start
// (kept by reset, like the modules).
struct LocalHeapInit {
    int calls;
    UINT segment;
    UINT start;
    UINT end;
};
WIN16_CONTROL LocalHeapInit local_heap_init(void) noexcept;

// Tasks: the task that GetCurrentTask answers (1 at start; never 0: a 0 is
// refused with a line on stderr).
WIN16_CONTROL void set_current_task(HTASK task) noexcept;

// The virtual clock.  GetMessage advances it to the next due timer or
// scheduled message when nothing is waiting; nothing else moves it.
WIN16_CONTROL void set_tick_count(DWORD ms) noexcept;
WIN16_CONTROL void advance_clock(DWORD ms) noexcept;
// How far each PeekMessage call moves the clock (0 at start).
WIN16_CONTROL void set_peek_quantum(DWORD ms) noexcept;

// Posts a message that becomes visible at the given virtual time.
WIN16_CONTROL void post_message_at(DWORD tick, HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
// The window that GetActiveWindow answers.
WIN16_CONTROL void set_active_window(HWND window) noexcept;

// A window of the test whose procedure DispatchMessage calls (NULL: a
// window that ignores what it is sent).
WIN16_CONTROL HWND create_window(WNDPROC procedure) noexcept;
WIN16_CONTROL void destroy_window(HWND window) noexcept;

// Dialog windows and their controls, usable without a running dialog (a
// host painter, a profile page, a test).  A dialog has no procedure here;
// its owner (0 = none) must be live.  Controls are children of a live
// window, with a class among "COMBOBOX" and "LISTBOX" (case ignored) and
// the class's style bits.  Both answer the new handle, or 0 (with misuse)
// for a parent that is not live or an unknown class.
WIN16_CONTROL HWND create_dialog_window(HWND owner = 0) noexcept;
WIN16_CONTROL HWND create_control(HWND parent, int id, const char* class_name, DWORD style) noexcept;
// What a test reads back from a list or combo box: the item texts in list
// order; the selected index of a single-selection box (-1 none); the
// selected indexes of a multiple-selection list in list order.  A handle
// that is not live reads as empty / -1.
WIN16_CONTROL std::vector<std::string> control_items(HWND control) noexcept;
WIN16_CONTROL int control_selection(HWND control) noexcept;
WIN16_CONTROL std::vector<int> control_selected_items(HWND control) noexcept;

// Fault injection: the n-th call from now (1 = the next) fails, once;
// n <= 0 cancels it.
WIN16_CONTROL void fail_global_alloc(int nth) noexcept;
WIN16_CONTROL void fail_set_timer(int nth) noexcept;

// Counts for leak checks and for what the loop did.
struct Stats {
    int global_blocks;        // live global blocks
    int local_blocks;         // live local blocks
    int misuse;               // refused calls: bad handle, double free, unlock of an unlocked block
    int active_timers;
    int dispatched;           // messages handed to DispatchMessage
    int stalls;               // GetMessage calls with nothing to wait for (answered as WM_QUIT)
};
WIN16_CONTROL Stats stats(void) noexcept;
// The messages given to DispatchMessage since the last reset, oldest first.
WIN16_CONTROL int dispatched_count(void) noexcept;
WIN16_CONTROL MSG dispatched_message(int index) noexcept;

// Back to the state at start: no timers, no messages, no windows (handles
// and timer ids numbered from 1 again), tick 0, peek quantum 0, task 1,
// fault injection off, counters cleared.  Modules and memory blocks stay.
WIN16_CONTROL void reset(void) noexcept;

}  // namespace win16
