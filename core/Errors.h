#pragma once
// Which way each kind of failure travels. Nothing here is code: new code picks the channel of
// its kind of failure from this list, so that a failure is told to the user once, in the way
// the user knows it.
//
// 1. File I/O: result codes. A run-time file operation (platform/files/RtlFile.h) never
//    throws; its failure leaves an I/O result code pending for the calling thread until
//    IOResult() takes it. Panel files keep the first code in FileError (core/Filing.h); the
//    caller shows it with its text (IOErrorText: "Error 2 : ...", or an importer's own
//    "file error reset: ...") and returns false. A failed save leaves the old file as it was.
//
// 2. The abandoned command: platform::CommandError (platform/Errors.h) and its kinds
//    (InOutError outside the pending-code discipline, OverflowError for a real too large for
//    a file, ConvertError for a text that must be a number). It unwinds to the message loop
//    (platform::Application), which shows its text; the program goes on. A routine that
//    knows better catches it itself (the NTV reader ends its import, keeping the panels read
//    so far).
//
// 3. A message and a false return: what the user can mend (an unreadable or empty drawing,
//    a cancelled dialog, a damaged record) is shown with ShowMsg or InformationBox by the
//    routine that met it, which returns false (or nothing imported) and leaves its data as
//    it was. The internal checks ("1 in X") are messages of this kind; DebugWarn shows only
//    with the diagnostics on. Work shared out over the worker team shows nothing itself: its
//    messages are kept (core/LoopMessages.h) and shown on the calling thread after the loop.
//
// 4. Out of memory: OutOfRam (core/Globals.h), or std::bad_alloc from the library. A worker
//    throws std::bad_alloc; the worker loop hands it to its caller. On the main thread
//    OutOfRam shows "Sorry - Out of RAM Memory" and ends the program, with no clean-up, and
//    the message loop lets std::bad_alloc end it too. An operation that can give back
//    everything it made runs under OutOfRamRecoverable instead: every import does
//    (panels/import/ImportMemory.h). There a failed allocation on any thread ends the import,
//    the import gives back what it made (no panel added to the nest, no curve left in the
//    work lists, nothing of the drawing held), the message is shown once and the import
//    returns false.
//
// 5. Faults of the program itself: a Debug build stops at once (std::abort) where a list
//    taken on trust is not what it should be; Release builds check nothing there.
