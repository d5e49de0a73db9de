# cmake -DINPUT=<copyright file> -DOUTPUT=<html file> -P QuorvelLicensePage.cmake
# Writes the licence of the Markdown converter script as the page the About box shows.
file(READ "${INPUT}" text)
string(REPLACE "&" "&amp;" text "${text}")
string(REPLACE "<" "&lt;" text "${text}")
string(REPLACE ">" "&gt;" text "${text}")
file(WRITE "${OUTPUT}" "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\" />
<title>Markdown licence</title>
<style>
body { margin: 8px 10px; font-family: \"DejaVu Sans\", \"Liberation Sans\", sans-serif; font-size: 11px; color: #24272b; }
h1 { margin: 0 0 4px; font-size: 12px; color: #16324f; }
p { margin: 0 0 6px; }
pre { margin: 0; white-space: pre-wrap; font-family: inherit; }
</style>
</head>
<body>
<h1>Markdown</h1>
<p>Quorvel Author converts articles to HTML with the Markdown script, under this licence:</p>
<pre>${text}</pre>
</body>
</html>
")
