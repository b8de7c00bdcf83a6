@ECHO in FUZZ
DEL GONE.TXT
FUZZ.CMD
after the end
