// What a run that did not end cleanly left: its journal, offered back at start.
#pragma once

class FileSink;
class History;
class frmMAIN;

// Offers to restore the newest journal in the file's folder that no running copy
// holds, then keeps this run's journal in the history, which passes it on to the
// file. A journal restored goes once the new one, started from the drawing it
// gave back, is durable; one declined, or holding nothing to restore, goes now,
// and this run's journal starts with the first call: a run in which nothing
// happens writes none.
void recoverAndKeepJournal(frmMAIN& form, FileSink& file, History& history);
