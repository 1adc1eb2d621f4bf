// What a run that did not end cleanly left: its journal, offered back at start.
#pragma once

class FileSink;
class frmMAIN;

// Offers to restore the newest journal in the sink's folder that no running copy
// holds, then keeps this run's journal in the sink. A journal restored goes once
// the new one is durable; one declined, or holding nothing to restore, goes now.
void recoverAndKeepJournal(frmMAIN& form, FileSink& sink);
