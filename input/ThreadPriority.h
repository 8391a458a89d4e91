#pragma once
// Thread priorities of the input subsystem.

namespace zorvi {

// Puts the calling thread one step below normal priority. Used by the broadcast's sending thread:
// waking it from the capture then never preempts the GUI thread in the middle of the hook events;
// it runs on an idle core, or once the GUI thread waits. Failure leaves the priority as it was.
void runBelowNormalPriority();

}  // namespace zorvi
