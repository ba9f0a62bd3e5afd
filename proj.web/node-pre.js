// Put before the simulator's code when it is built for node: SDL's browser code for pads and sound asks
// the page's navigator what it has, and node (before version 21) has no navigator at all. An empty one
// answers that there are no pads and no microphone.
if (typeof navigator === "undefined") globalThis.navigator = {};
