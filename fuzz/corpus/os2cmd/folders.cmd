REM folders and drives
MD New "Folder with blanks" New\Sub
CD New\Sub
CD
D:
CD Data
DEL people.ov /Q
CD ..\..\..
C:
RD New\Sub New
RMDIR "Folder with blanks"
ERASE "Read Me.txt" GONE.TXT missing.txt
CD Orvendel\doc
RD .
CD \
Z:
CD \bin
EXIT 7
ECHO not reached
