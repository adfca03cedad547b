/*
 * Runs the open, save and save-question sequences for any document described by a DesignDocument,
 * whose optional callbacks supply the reading, writing, path and status. The sequences change a
 * document's path and flags only around a successful read or write, so a failure leaves its
 * identity as it was. Small builders make the menu items that start these sequences. One installed
 * program description, shared by the whole process, holds the document list that the lookups at
 * the end use.
 */
#include "design/DesignProgram.h"

#include <algorithm>
#include <utility>

#include "core/Comments.h"
#include "core/Messages.h"
#include "core/PrefFiles.h"
#include "panels/NestFileDialog.h"

namespace {

// Made on first use, so a lookup before InstallDesignProgram finds a default-constructed
// description and not an uninitialised one.
DesignShell& Installed() {
  static DesignShell program;
  return program;
}

// Documents without a status callback share one stand-by status, so callers can read and write the
// reference without a test.
DocStatus& StatusOf(const DesignDocument& doc) {
  static DocStatus none;
  return doc.status ? doc.status() : none;
}

// The path and flags are the document's again only when the file was written whole.
bool WriteUnder(const DesignDocument& doc, const std::string& path) {
  // A missing writer counts as a failed write. The saved callback comes last and therefore sees
  // the flags already cleared.
  if (!doc.write || !doc.write(path)) return false;
  DocStatus& s = StatusOf(doc);
  s.modified = 0;
  s.untitled = 0;
  if (doc.saved) doc.saved(path);
  return true;
}

} // namespace

std::string DocumentPath(const DesignDocument& doc) {
  // Slot 0 is a valid slot; a negative number means that the path is kept behind the document's
  // own callbacks. SetDocumentPath makes the same choice, so reading and writing use the same
  // place.
  if (doc.pathSlot >= 0) return DocPathSlot(doc.pathSlot).get();
  return doc.path ? doc.path() : std::string();
}

void SetDocumentPath(const DesignDocument& doc, const std::string& path) {
  if (doc.pathSlot >= 0)
    DocPathSlot(doc.pathSlot).set(path);
  else if (doc.setPath)
    doc.setPath(path);
}

std::string DocumentName(const DesignDocument& doc) {
  const std::string path = DocumentPath(doc);
  if (StatusOf(doc).untitled || path.empty()) return "untitled";
  return NamePart(path);
}

// An empty list accepts every file. Otherwise only the first four characters of the upper-cased
// extension count, so ".PGDX" is looked up as ".PGD"; entries in the list must be upper case and
// no longer than that to match.
bool DocumentExtensionFits(const DesignDocument& doc, const std::string& path) {
  if (doc.extensions.empty()) return true;
  const std::string ext = UpperFileExt(path).substr(0, 4);
  return std::find(doc.extensions.begin(), doc.extensions.end(), ext) != doc.extensions.end();
}

bool AskSave(const DesignDocument& doc) {
  if (doc.askSave) return doc.askSave();
  // The callback refers to the caller's document and does not copy it, so it may be used only
  // during this call.
  return AskSave(doc.question + DocumentName(doc), StatusOf(doc), [&doc] { SaveDocument(doc); });
}

bool OpenDocument(const DesignDocument& doc) {
  NestFileDialog d;
  d.name = doc.openDialog;
  d.title = "Open";
  d.filter = doc.openFilter;
  d.defaultExt = doc.defaultExt;
  d.mustExist = true;
  const std::string path = DocumentPath(doc);
  const OpenDialogStart start = doc.openStart ? doc.openStart(path) : StoredFileStart(path);
  d.initialDir = start.initialDir;
  d.fileName = start.fileName;
  d.filterIndex = start.filterIndex;
  // Called after the fields are filled in, so the document can still change them or add its own
  // dialog callbacks.
  if (doc.prepareOpen) doc.prepareOpen(d);
  if (!RunNestFileDialog(d)) return false;
  return OpenDocumentFile(doc, d.fileName);
}

// The extension is checked before anything is read, and the path and flags change only after a
// successful read. The opened callback runs last and finds the new path in place.
bool OpenDocumentFile(const DesignDocument& doc, const std::string& path) {
  if (!DocumentExtensionFits(doc, path)) {
    ShowMsg("invalid extension : " + path);
    return false;
  }
  if (!doc.read || !doc.read(path)) return false;
  SetDocumentPath(doc, path);
  DocStatus& s = StatusOf(doc);
  s.modified = 0;
  s.untitled = 0;
  if (doc.opened) doc.opened(path);
  return true;
}

bool SaveDocument(const DesignDocument& doc) {
  const std::string path = DocumentPath(doc);
  // Both tests matter: an untitled document may still have a path, which must not be overwritten
  // without asking.
  if (StatusOf(doc).untitled || path.empty()) return SaveDocumentAs(doc);
  return WriteUnder(doc, path);
}

// Writes straight to the current path with no Save As step, even for an untitled document, which
// loses its untitled mark if the write succeeds.
bool WriteDocument(const DesignDocument& doc) {
  return WriteUnder(doc, DocumentPath(doc));
}

bool SaveDocumentAs(const DesignDocument& doc) {
  NestFileDialog d;
  d.name = doc.saveDialog;
  d.title = "Save As";
  d.filter = doc.saveFilter;
  d.defaultExt = doc.defaultExt;
  d.save = true;
  d.overwritePrompt = true;
  // Kept so that the path can be put back if the write fails.
  const std::string before = DocumentPath(doc);
  const OpenDialogStart start = SaveAsStart(before, StatusOf(doc).untitled, doc.untitledName);
  d.initialDir = start.initialDir;
  d.fileName = start.fileName;
  if (doc.prepareSave) doc.prepareSave(d);
  if (!RunNestFileDialog(d)) return false;
  // Writers that name their file in messages read the path, so it is set before the write.
  SetDocumentPath(doc, d.fileName);
  if (WriteUnder(doc, d.fileName)) return true;
  // If "b" was chosen for a document stored as "a" and the write fails, the path is "a" again. The
  // flags need no restoring, since WriteUnder clears them only after a successful write.
  SetDocumentPath(doc, before);
  return false;
}

MenuItemState EnabledState(bool enabled) {
  MenuItemState s;
  s.enabled = enabled;
  return s;
}

DesignMenuItem MenuItem(std::string name, std::string caption, std::function<void()> handler,
                        std::string shortcut) {
  DesignMenuItem i;
  i.name = std::move(name);
  i.caption = std::move(caption);
  i.handler = std::move(handler);
  i.shortcut = std::move(shortcut);
  return i;
}

// The item has an empty handler and a state that is always disabled, so it appears in the menu but
// cannot be chosen.
DesignMenuItem UnbuiltMenuItem(std::string name, std::string caption, std::string shortcut) {
  DesignMenuItem i = MenuItem(std::move(name), std::move(caption), {}, std::move(shortcut));
  i.state = [] { return EnabledState(false); };
  return i;
}

DesignMenuItem MenuSeparator(std::string name) {
  DesignMenuItem i = MenuItem(std::move(name), "", {});
  i.separator = true;
  return i;
}

// Overwrites the one shared object: references from CurrentDesignProgram then show the new
// program, but pointers from FindDesignDocument must not be kept across this call.
void InstallDesignProgram(const DesignShell& program) {
  Installed() = program;
}

const DesignShell& CurrentDesignProgram() {
  return Installed();
}

// The first document of the kind wins if there are several. The pointer leads into the installed
// list, and null means no match.
const DesignDocument* FindDesignDocument(const std::string& kind) {
  for (const DesignDocument& doc : Installed().documents)
    if (doc.kind == kind) return &doc;
  return nullptr;
}

// Treats the first installed document as the design, so the order of the list matters. Nothing
// happens when the list is empty or that document has no status callback.
void MarkDesignModified() {
  const std::vector<DesignDocument>& docs = Installed().documents;
  if (!docs.empty() && docs.front().status) docs.front().status().modified = 1;
}
