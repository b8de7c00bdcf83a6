// ovnotify_resources holds no code of its own: os2rc compiles OVNotify.rc
// into an object that every executable linking this library takes whole.
