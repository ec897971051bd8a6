// The state of conditional assembly that the listing reads as well as the conditional directives.
#pragma once

struct CondState {
    int skipActive = 0;          // the skipper runs; a true ELSEIF it calls clears it
    int evalFromSkipper = 0;     // the skipper is calling an ELSEIF handler
    int listCondLine = 0;        // a conditional line was met while the listing is on
};
extern CondState g_Cond;
