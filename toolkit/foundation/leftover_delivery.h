#pragma once

// Delivers what objects that just went left queued: a route's awaiting
// coroutine resumed with no result, a message's next turn, objects deleted
// later. Run once the event loop has stopped, before the application object
// goes, so that no coroutine is left waiting when the process ends. A few
// rounds: what one round resumes may queue the next step.
void deliverLeftovers();
