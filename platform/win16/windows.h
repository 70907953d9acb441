// Headless stand-in of the Windows 3.1 KERNEL, USER and GDI calls that the
// drivers make.  Handles are 16-bit values issued from tables; the clock is
// virtual and nothing ever sleeps.  The records a module defines are in
// win16_resources.h; what tests and hosts set and read, in win16_control.h.
#pragma once

#include <cstddef>
#include <cstdint>

#define WIN16_API extern "C" __attribute__((visibility("default")))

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
typedef uint16_t HDC;
typedef void* HLOCAL;  // local blocks are only ever used as pointers

#define TRUE 1
#define FALSE 0

#define MAKEINTRESOURCE(i) ((LPSTR)(uintptr_t)(WORD)(i))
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
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_CHAR 0x0102
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_TIMER 0x0113
#define WM_USER 0x0400

// Window styles of dialog controls (the low word is the class's own).
#define WS_TABSTOP 0x00010000L
#define WS_GROUP 0x00020000L
#define WS_HSCROLL 0x00100000L
#define WS_VSCROLL 0x00200000L
#define WS_DISABLED 0x08000000L
#define GWL_STYLE (-16)

// Edit controls.
#define ES_LEFT 0x0000L
#define ES_MULTILINE 0x0004L
#define ES_PASSWORD 0x0020L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define EM_GETSEL 0x0400
#define EM_SETSEL 0x0401
#define EM_LIMITTEXT 0x0415
#define EM_SETREADONLY 0x041F
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

// Buttons: the low four style bits are the kind.
#define BS_PUSHBUTTON 0x0000L
#define BS_DEFPUSHBUTTON 0x0001L
#define BS_CHECKBOX 0x0002L
#define BS_AUTOCHECKBOX 0x0003L
#define BS_RADIOBUTTON 0x0004L
#define BS_3STATE 0x0005L
#define BS_AUTO3STATE 0x0006L
#define BS_GROUPBOX 0x0007L
#define BS_AUTORADIOBUTTON 0x0009L
#define BM_GETCHECK 0x0400
#define BM_SETCHECK 0x0401
#define BN_CLICKED 0
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define BST_INDETERMINATE 2

// Static controls.
#define SS_LEFT 0x0000L

// Command ids of the standard buttons, also the answers of MessageBox.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDC_STATIC 0xFFFF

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
#define CB_FINDSTRINGEXACT 0x0418
#define CBN_SELCHANGE 1
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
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
#define LB_DELETESTRING 0x0403
#define LB_RESETCONTENT 0x0405
#define LB_SETSEL 0x0406
#define LB_SETCURSEL 0x0407
#define LB_GETSEL 0x0408
#define LB_GETCURSEL 0x0409
#define LB_GETTEXT 0x040A
#define LB_GETTEXTLEN 0x040B
#define LB_GETCOUNT 0x040C
#define LB_SELECTSTRING 0x040D
#define LB_GETTOPINDEX 0x040F
#define LB_FINDSTRING 0x0410
#define LB_GETSELCOUNT 0x0411
#define LB_GETSELITEMS 0x0412
#define LB_SETTABSTOPS 0x0413
#define LB_SETTOPINDEX 0x0418
#define LB_FINDSTRINGEXACT 0x0423
#define LB_OKAY 0
#define LB_ERR (-1)
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_USETABSTOPS 0x0080L
#define LBS_EXTENDEDSEL 0x0800L
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// Message boxes: buttons (low four bits), icon, default button, modality.
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000

// Menus.
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_STRING 0x0000
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_SEPARATOR 0x0800

// The system cursors of LoadCursor(NULL, ...).
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

struct POINT {
    int16_t x;
    int16_t y;
};

struct RECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

// Win16 SIZE: 16-bit fields.
struct SIZE {
    int16_t cx;
    int16_t cy;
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
// A dialog procedure answers a 16-bit BOOL: whether it handled the message.
typedef int16_t (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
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

// USER: windows, dialogs and controls.  SendMessage hands a message to the
// control classes EDIT, STATIC, BUTTON, LISTBOX and COMBOBOX, which answer
// it themselves; a dialog passes it to its dialog procedure (0 without
// one); a test window to its procedure; anything else answers 0.  A window
// handle that is not live answers 0 and counts as misuse (also for
// GetDlgItem and the calls below that take a window); a dialog without that
// control id answers 0 (the first control of the id in creation order wins).
//
// Notifications caused by the program are sent as Windows 3.1 sends them,
// so that a procedure that assumes otherwise is caught: setting the text of
// an edit (WM_SETTEXT, SetWindowText, SetDlgItemText) sends EN_UPDATE and
// then EN_CHANGE, whether or not the text differs, during WM_INITDIALOG
// too; moving the focus (SetFocus, the dialog's first focus, disabling the
// focused control, a dialog opening or closing) sends the old control's
// EN_KILLFOCUS / LBN_KILLFOCUS / CBN_KILLFOCUS and then the new one's
// EN_SETFOCUS / LBN_SETFOCUS / CBN_SETFOCUS.  A notification is WM_COMMAND
// (wParam the control id, lParam MAKELONG(control, code)) sent to the
// control's dialog.  Selections, check states and limits set by the program
// (LB_SETCURSEL, LB_SETSEL, LB_SELECTSTRING, CB_SETCURSEL, CB_SELECTSTRING,
// BM_SETCHECK, EM_LIMITTEXT, EM_SETREADONLY) send nothing.
//
// Edits: WM_SETTEXT is not limited; EM_LIMITTEXT limits what the user types
// (30000 at creation and for 0); EM_SETREADONLY sets or clears ES_READONLY;
// EM_SETSEL / EM_GETSEL keep a selection that typing ignores.  Buttons:
// BM_SETCHECK keeps 0, 1 or 2 on a 3-state box, 0 or 1 (any non-zero) on
// other check and radio boxes, nothing on push buttons and group boxes.
// Combo boxes: WM_GETTEXT of a drop-down list is its selected item's text
// ("" with none), of the other kinds the edit's text, which CB_SETCURSEL
// and CB_SELECTSTRING replace by the item's.  WM_SETREDRAW, InvalidateRect
// and UpdateWindow are only recorded (ControlState).
//
// List and combo boxes, as Windows does: item indexes are the 16-bit wParam
// taken as signed; ADDSTRING inserts in lstrcmpi order (after equal items)
// when the box is sorted, else appends, and answers the index; an insert at
// or before the selected item moves the selection with its item, and a
// delete moves it back (deleting the selected item clears it).
// FINDSTRING and SELECTSTRING find the first item that begins with the
// text, ignoring case, searching from the item after wParam round to wParam
// itself; -1 (or an index outside the list) searches from the start;
// FINDSTRINGEXACT does the same for the whole text.  SELECTSTRING leaves the
// selection as it is when nothing matches, and answers LB_ERR on a
// multiple-selection list.  GETLBTEXT/GETTEXT copy the whole item and the
// NUL (size the buffer with GETLBTEXTLEN/GETTEXTLEN).  SETCURSEL -1 clears
// the selection and answers CB_ERR / LB_ERR, as Windows does; a combo index
// outside the list also clears it, a list-box one leaves it.
// Multiple-selection lists (LBS_MULTIPLESEL or LBS_EXTENDEDSEL) keep a flag
// per item: LB_SETSEL (wParam flag, low word of lParam the index, -1 all),
// LB_GETSEL, LB_GETSELCOUNT, and LB_GETSELITEMS (wParam the room, lParam an
// array of 16-bit ints, the Win16 int, filled in list order); there
// LB_SETCURSEL and LB_GETCURSEL answer LB_ERR, and LB_SETSEL, LB_GETSELCOUNT
// and LB_GETSELITEMS on a single-selection list do too.  LB_SETTABSTOPS and
// LB_SETTOPINDEX are accepted (LB_GETTOPINDEX answers what was set).  A
// NULL text or buffer is misuse (CB_ERR / LB_ERR).
WIN16_API LRESULT SendMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
WIN16_API HWND GetDlgItem(HWND dialog, int id) noexcept;
WIN16_API LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
// The dialog of a control; the owner of a dialog (0 for none); 0 for a
// test window.
WIN16_API HWND GetParent(HWND window) noexcept;
// EnableWindow answers whether the window was disabled before.  A disabled
// window keeps the program's messages but refuses the user's actions.
WIN16_API BOOL EnableWindow(HWND window, BOOL enable) noexcept;
WIN16_API BOOL IsWindowEnabled(HWND window) noexcept;
// SetFocus answers the window that had the focus; 0 takes it away.
WIN16_API HWND SetFocus(HWND window) noexcept;
WIN16_API HWND GetFocus(void) noexcept;
// Texts: a dialog's caption, a control's text.  GetWindowText copies at most
// size-1 characters and the NUL and answers the number copied.
WIN16_API int GetWindowText(HWND window, LPSTR buffer, int size) noexcept;
WIN16_API int GetWindowTextLength(HWND window) noexcept;
WIN16_API void SetWindowText(HWND window, LPCSTR text) noexcept;
WIN16_API int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size) noexcept;
WIN16_API void SetDlgItemText(HWND dialog, int id, LPCSTR text) noexcept;
WIN16_API BOOL CheckDlgButton(HWND dialog, int id, UINT check) noexcept;
WIN16_API UINT IsDlgButtonChecked(HWND dialog, int id) noexcept;
// Checks `check` and clears the other radio buttons with ids first..last.
WIN16_API BOOL CheckRadioButton(HWND dialog, int first, int last, int check) noexcept;
// GWL_STYLE only (0 for any other index).
WIN16_API LRESULT GetWindowLong(HWND window, int index) noexcept;
WIN16_API void InvalidateRect(HWND window, const RECT* rect, BOOL erase) noexcept;
WIN16_API void UpdateWindow(HWND window) noexcept;
// Window properties: names compared without regard to case (they are
// atoms); GetProp and RemoveProp answer 0 for a missing name.
WIN16_API BOOL SetProp(HWND window, LPCSTR name, HANDLE value) noexcept;
WIN16_API HANDLE GetProp(HWND window, LPCSTR name) noexcept;
WIN16_API HANDLE RemoveProp(HWND window, LPCSTR name) noexcept;

// Dialogs from the templates of a module (win16::DialogTemplate); templates
// are named by number only.  DialogBoxParam is modal: it makes the dialog
// and its controls, disables the owner, makes the dialog the active window
// and sends WM_INITDIALOG (wParam the first enabled WS_TABSTOP control, or
// the first enabled edit, list, combo or button that is not a group box;
// lParam the parameter); a non-zero answer moves the focus to that control.
// It then plays the user's actions that win16::queue_dialog gave this
// dialog, one at a time, each as the messages that dialog would receive
// from Windows, until the procedure calls EndDialog.  When the actions run
// out first, the engine presses Cancel (WM_COMMAND IDCANCEL, lParam
// MAKELONG(the Cancel control or 0, BN_CLICKED)) and records it; a dialog
// that does not end even then is ended with -1, recorded and counted as
// misuse.  EndDialog only marks the end: the window lives until the
// procedure has returned from the message being handled, so it may still
// open another dialog (whose owner it then is); then the owner is enabled
// again, the active window and the focus go back to where they were, and
// the dialog is destroyed (WM_DESTROY, then WM_NCDESTROY last).
// DialogBoxParam answers the EndDialog value, or -1 (misuse) for an unknown
// template or an owner that is not a live window.  EndDialog answers FALSE
// for a window that is not a running modal dialog.
WIN16_API int DialogBoxParam(HINSTANCE instance, UINT template_id, HWND owner, DLGPROC procedure,
                             LPARAM parameter) noexcept;
WIN16_API BOOL EndDialog(HWND dialog, int result) noexcept;
// A modeless dialog (a profile page): the window and its controls, with
// WM_INITDIALOG sent when it has a procedure; no actions are played.  0
// (misuse) as for DialogBoxParam.  DestroyWindow sends WM_DESTROY and
// WM_NCDESTROY to a dialog procedure and takes the controls with it.
WIN16_API HWND CreateDialogParam(HINSTANCE instance, UINT template_id, HWND owner, DLGPROC procedure,
                                 LPARAM parameter) noexcept;
WIN16_API BOOL DestroyWindow(HWND window) noexcept;

// A message box is recorded (win16::message_boxes) and answered at once.
// Inside a running dialog the answer is that dialog's next action when it
// is user::answer; outside any dialog, the next of win16::queue_box_answer.
// Without one, or with a button the box does not have (recorded as a
// refused action), it answers its default button (MB_DEFBUTTON1..3 of its
// buttons: IDOK for MB_OK).  A NULL caption is recorded as "Error", the
// system's default.
WIN16_API int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) noexcept;

// Menus made by win16::create_menu.  InsertMenu puts a text item (or a
// separator) before the item at that position (MF_BYPOSITION; past the end
// or -1 appends) or before the item with that id (MF_BYCOMMAND; FALSE when
// there is none); MF_GRAYED and MF_DISABLED may come with it.
// EnableMenuItem answers the item's previous MF_GRAYED/MF_DISABLED bits, or
// -1 when there is no such item.
WIN16_API BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT id, LPCSTR text) noexcept;
WIN16_API int EnableMenuItem(HMENU menu, UINT item, UINT flags) noexcept;

// Cursors: the system cursors only (instance 0 and an IDC_ id; anything
// else answers 0).  SetCursor answers the cursor it replaces (the arrow at
// start) and is recorded (win16::cursor_history).
WIN16_API HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) noexcept;
WIN16_API HCURSOR SetCursor(HCURSOR cursor) noexcept;

// GDI: the device context of a window and the width of text in it.  GetDC
// issues a new DC for a live window or for NULL (the screen), 0 (misuse)
// for a window that is not live; ReleaseDC answers 1, or 0 (misuse) for a
// DC that is not held or held for another window.  Widths come from the
// window's character-width table (win16::set_char_width): cx is the sum of
// the n characters' widths (cut to 16 bits), cy the font height.
// GetTextExtent answers MAKELONG(cx, cy).  An unknown DC, a NULL text with
// n > 0 or a negative n is misuse (FALSE, 0).
WIN16_API HDC GetDC(HWND window) noexcept;
WIN16_API int ReleaseDC(HWND window, HDC dc) noexcept;
WIN16_API BOOL GetTextExtentPoint(HDC dc, LPCSTR text, int count, SIZE* size) noexcept;
WIN16_API DWORD GetTextExtent(HDC dc, LPCSTR text, int count) noexcept;
