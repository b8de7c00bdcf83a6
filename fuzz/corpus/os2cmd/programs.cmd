@ECHO ON
ECHO.
ECHO
ECHO off
Orvendel\OVNotify.exe C:\Orvendel\people.ov
tool --flag "an argument"
CMD /C ECHO hi
Orvendel\SUB.CMD
ECHO back in FUZZ.CMD
:label
nothing.exe
