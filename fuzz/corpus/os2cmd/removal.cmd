@ECHO OFF
CD \
ECHO The remaining files in your Orvendel installation will now be removed.
PAUSE
ECHO ÿ
ECHO Deleting Install.exe:
DEL C:\Orvendel\Install.exe
ECHO Removing directory C:\Orvendel\:
RD C:\Orvendel
IF ERRORLEVEL 1 ECHO The directory C:\Orvendel\ was left in place.
IF ERRORLEVEL 1 PAUSE
ECHO ÿ
ECHO Thank you for trying Orvendel!
ECHO A SYS1816 error follows; this is normal.
DEL \FUZZ.CMD
