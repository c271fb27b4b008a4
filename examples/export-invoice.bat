@echo off
rem Exports the invoice that the sales program has just written to its folder.
rem The sales program or a scheduled task runs this file; another batch file
rem calls it with "call". Its exit code is the export's: 0 when the invoice
rem file is whole, 1 when nothing was written (the file holds what it held)
rem or when this file refused its arguments or settings and ran nothing.
rem Usage: export-invoice.bat [options] [tables folder [invoice file [log]]]
rem Options come first, as typed for the program (--to-code=cp1250 or
rem --to-code cp1250): --to-code, --from-code, --no-clobber, --strict,
rem --warnings, --no-warnings, --no-sync and --info go to the program;
rem --no-wait, this file's own, says never to wait for a key. Any other
rem option, and anything after the log, is refused rather than left out.
rem What the command line leaves out comes from the shop's settings file,
rem %ProgramData%\invoice-export\ustawienia.txt (lines TABELE=, FAKTURA=,
rem DZIENNIK= and OPCJE=, in UTF-8 as Notepad saves it; # starts a
rem comment), else from the two names set below. A log named with a full
rem path (C:\... or \\server\share\...) is written there, a bare name in
rem the invoice's folder. Each run adds to it one line that starts with OK
rem or BLAD (date, time, exit code, tables' folder, invoice file, options)
rem and below it the program's own lines of that run, why it failed and its
rem warnings, all in UTF-8. Names may hold spaces, brackets, & and any
rem letter; put them in double quotes. Started by a double-click, it waits
rem for a key before its window closes; called any other way, it never
rem waits.
setlocal DisableDelayedExpansion
set "TABLES=C:\Sprzedaz\Eksport"
set "INVOICE=C:\Import\faktura.txt"
set "LOG_NAME="
set "LOG="
set "OPTIONS="
set "NO_WAIT="
set "INFO="
set "HELP="
set "REFUSED="
set "SETTINGS_REFUSED="
set "CODE_PAGE="
set "PATH_COUNT=0"
rem The program's options that take no value; --to-code and --from-code
rem take one.
set "ALONE=--no-clobber --strict --warnings --no-warnings --no-sync --info"

rem A double-click starts cmd for this file alone and gives it no arguments:
rem cmd's command line then ends with this file's name and a space between
rem quotes. A scheduled task or the sales program passes arguments; a
rem command prompt or another batch file runs it inside its own cmd.
set "DOUBLE_CLICK="
if not [%1]==[] goto double_click_known
set "LINE=%CMDCMDLINE:"=%"
call set "REST=%%LINE:*\%~nx0 =%%"
if defined LINE if not defined REST set "DOUBLE_CLICK=1"
:double_click_known

rem The shop's settings live where a user may write without being an
rem administrator and every account may read, a scheduled task's too.
set "SETTINGS="
if defined ProgramData (
  set "SETTINGS=%ProgramData%\invoice-export\ustawienia.txt"
)
if defined SETTINGS if exist "%SETTINGS%" call :read_settings

rem Options first, then up to three paths. cmd splits an argument at = (and
rem at spaces, commas and semicolons outside quotes), so --to-code=cp1250
rem arrives as --to-code and cp1250: an option that takes a value takes the
rem next argument. Relative names are taken from the folder this file is
rem called in; an empty name ("") keeps what the settings or defaults say.
rem After a refused argument the rest are not read: which is a path is no
rem longer known, and a log named by a wrong one could be the invoice.
:next_argument
if defined REFUSED goto arguments_read
if [%1]==[] goto arguments_read
set "ARG=%~1"
set "FULL=%~f1"
set "NEXT=%~2"
shift
if not defined ARG goto path_argument
if "%ARG:~0,1%"=="-" goto option_argument
if "%ARG:~0,1%"=="/" goto option_argument
:path_argument
set /a PATH_COUNT+=1
if %PATH_COUNT% gtr 3 (
  set "REFUSED=Nadmiarowy argument %ARG%: najwyzej trzy sciezki"
  goto next_argument
)
if not defined ARG goto next_argument
if %PATH_COUNT%==1 set "TABLES=%FULL%"
if %PATH_COUNT%==2 set "INVOICE=%FULL%"
if %PATH_COUNT%==3 set "LOG_NAME=%ARG%"
goto next_argument
:option_argument
if %PATH_COUNT% gtr 0 (
  set "REFUSED=Opcja %ARG% po sciezkach: opcje wpisuje sie przed nimi"
  goto next_argument
)
set "WHERE="
call :option
if defined TOOK_NEXT shift
goto next_argument
:arguments_read
if defined SETTINGS_REFUSED set "REFUSED=%SETTINGS_REFUSED%"
if defined HELP goto usage
if defined NO_WAIT set "DOUBLE_CLICK="
if defined LOG_NAME call :log_place
rem A folder's name must not end with \ before its closing quote, which would
rem escape the quote for the program: C:\ is passed as C:\.
if "%TABLES:~-1%"=="\" set "TABLES=%TABLES%."

rem The program lies beside this file; 32-bit Windows runs the 32-bit one.
set "PROGRAM=%~dp0invoice-export.exe"
set "PROGRAM_X86=%~dp0invoice-export-x86.exe"
if /i "%PROCESSOR_ARCHITECTURE%"=="x86" (
  if not defined PROCESSOR_ARCHITEW6432 set "PROGRAM=%PROGRAM_X86%"
)

rem From here on names are read through !...!, which takes the brackets
rem and & in them as they are.
setlocal EnableDelayedExpansion
set STATUS=1
set "MESSAGES="
rem The program writes its messages into a file in UTF-8; cmd writes the
rem log's lines in the console's code page, so that page is UTF-8 (65001)
rem until the log is written, and then the one it was.
if defined LOG call :code_page_utf8
if defined REFUSED goto refused
rem The tables are read from their folder, named to the program: a folder
rem that is not there fails the export.
if defined LOG goto export_with_log
"!PROGRAM!" --tables "!TABLES!"!OPTIONS! "!INVOICE!"
set STATUS=!ERRORLEVEL!
goto ran
:export_with_log
set "MESSAGES=!TEMP!\invoice-export-!RANDOM!-!RANDOM!.txt"
"!PROGRAM!" --tables "!TABLES!"!OPTIONS! "!INVOICE!" 2>"!MESSAGES!"
set STATUS=!ERRORLEVEL!
goto ran
:refused
>&2 echo !REFUSED!
:ran

rem The log's line starts with OK or BLAD, the words a person looks for.
rem (Each step stands alone: Wine's cmd loses its way in nested blocks.)
if not defined LOG goto logged
set "WORD=BLAD"
if !STATUS! equ 0 set "WORD=OK"
set "RUN=kod !STATUS! "!TABLES!" "!INVOICE!"!OPTIONS!"
>>"!LOG!" echo !WORD! !DATE! !TIME! !RUN!
if defined REFUSED >>"!LOG!" echo !REFUSED!
if not defined MESSAGES goto messages_logged
if exist "!MESSAGES!" (
  >&2 type "!MESSAGES!"
  >>"!LOG!" type "!MESSAGES!"
  del "!MESSAGES!"
)
:messages_logged
call :code_page_back
:logged

if defined REFUSED (
  >&2 echo Faktura nie zostala wyeksportowana: eksport nie zostal uruchomiony
) else if !STATUS! equ 0 (
  if not defined INFO echo Faktura zapisana w !INVOICE!
) else (
  >&2 echo Faktura nie zostala wyeksportowana do !INVOICE!
)
if defined DOUBLE_CLICK pause
exit /b !STATUS!

:usage
setlocal EnableDelayedExpansion
echo Uzycie: %~nx0 [OPCJE] [FOLDER-TABEL [PLIK-FAKTURY [DZIENNIK]]]
echo Opcje: --to-code=KOD --from-code=KOD !ALONE! --no-wait
echo Ustawienia: !SETTINGS!
exit /b 0

:option
rem ARG is an option typed before the paths or a word of OPCJE, NEXT the
rem argument or word after it, WHERE what a refusal names first. Adds the
rem option to OPTIONS as the program takes it (TOOK_NEXT when NEXT was its
rem value), or sets REFUSED.
set "TOOK_NEXT="
set "NAME="
set "VALUE="
for /f "tokens=1* delims==" %%A in ("%ARG%") do (
  set "NAME=%%A"
  set "VALUE=%%B"
)
if "%NAME%"=="--to-code" goto option_with_value
if "%NAME%"=="--from-code" goto option_with_value
for %%O in (%ALONE% --no-wait) do if "%NAME%"=="%%O" goto option_alone
if "%NAME%"=="--tables" goto option_tables
if not defined WHERE (
  if "%ARG%"=="--help" set "HELP=1"
  if "%ARG%"=="-h" set "HELP=1"
  if "%ARG%"=="/?" set "HELP=1"
)
if defined HELP goto :eof
set "REFUSED=%WHERE%Nieznana opcja %ARG%; dozwolone: --to-code=KOD"
set "REFUSED=%REFUSED% --from-code=KOD %ALONE% --no-wait"
goto :eof
:option_tables
set "REFUSED=%WHERE%Opcja --tables niedozwolona: folder tabel to"
set "REFUSED=%REFUSED% pierwsza sciezka albo TABELE= w ustawieniach"
goto :eof
:option_alone
if not "%NAME%"=="%ARG%" (
  set "REFUSED=%WHERE%Opcja %NAME% nie przyjmuje wartosci"
  goto :eof
)
if "%NAME%"=="--no-wait" (
  set "NO_WAIT=1"
  goto :eof
)
if "%NAME%"=="--info" set "INFO=1"
set "OPTIONS=%OPTIONS% %NAME%"
goto :eof
:option_with_value
if "%NAME%"=="%ARG%" (
  set "VALUE=%NEXT%"
  set "TOOK_NEXT=1"
)
set "STRANGE="
if not defined VALUE set "STRANGE=-"
if defined VALUE if "%VALUE:~0,1%"=="-" set "STRANGE=-"
if defined STRANGE (
  set "REFUSED=%WHERE%Brak wartosci opcji %NAME%"
  goto :eof
)
rem A code page's name is letters, digits, - _ and . (the program says which
rem it knows); anything else, a path when the value was forgotten, is
rem refused here rather than passed on.
set "NAME_LETTERS=abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
set "NAME_LETTERS=%NAME_LETTERS%0123456789-_."
for /f "delims=%NAME_LETTERS%" %%C in ("x%VALUE%") do set "STRANGE=%%C"
if defined STRANGE (
  set "REFUSED=%WHERE%Niepoprawna wartosc %NAME%=%VALUE%"
  goto :eof
)
set "OPTIONS=%OPTIONS% %NAME%=%VALUE%"
goto :eof

:read_settings
rem Notepad saves UTF-8, so the file is read in code page 65001. A line is
rem NAME=VALUE; a line whose name holds # is a comment.
call :code_page_utf8
for /f "usebackq eol=# tokens=1* delims==" %%A in ("%SETTINGS%") do (
  set "NAME=%%A"
  set "VALUE=%%B"
  call :setting
)
call :code_page_back
rem Kept apart, so that the command line is still read: its paths name the
rem log that tells of this.
set "SETTINGS_REFUSED=%REFUSED%"
set "REFUSED="
goto :eof

:setting
rem Double quotes go first: no name holds one, and without them every
rem comparison below keeps & and brackets inside its own quotes.
if not defined NAME goto :eof
set "NAME=%NAME:"=%"
if not defined NAME goto :eof
if not "%NAME:#=%"=="%NAME%" goto :eof
set "NAME=%NAME: =%"
if not defined NAME goto :eof
if defined REFUSED goto :eof
if not defined VALUE goto setting_trimmed
set "VALUE=%VALUE:"=%"
:setting_trim_front
if not defined VALUE goto setting_trimmed
if "%VALUE:~0,1%"==" " (
  set "VALUE=%VALUE:~1%"
  goto setting_trim_front
)
:setting_trim_back
if not defined VALUE goto setting_trimmed
if "%VALUE:~-1%"==" " (
  set "VALUE=%VALUE:~0,-1%"
  goto setting_trim_back
)
:setting_trimmed
if /i "%NAME%"=="DZIENNIK" (
  set "LOG_NAME=%VALUE%"
  goto :eof
)
if /i "%NAME%"=="OPCJE" goto setting_options
if /i "%NAME%"=="TABELE" goto setting_path
if /i "%NAME%"=="FAKTURA" goto setting_path
set "REFUSED=Plik ustawien %SETTINGS%: nieznane ustawienie %NAME%"
goto :eof
:setting_path
rem An empty folder or file keeps the default; any other must be a full
rem path, since a scheduled task starts in a folder of its own.
if not defined VALUE goto :eof
call :full_path
if not defined FULL_PATH goto setting_not_full
if /i "%NAME%"=="TABELE" (set "TABLES=%VALUE%") else set "INVOICE=%VALUE%"
goto :eof
:setting_not_full
set "REFUSED=Plik ustawien %SETTINGS%: %NAME%=%VALUE% to nie pelna"
set "REFUSED=%REFUSED% sciezka (C:\... albo \\serwer\...)"
goto :eof
:setting_options
rem The words of OPCJE, split at spaces only: each as on the command line.
set "REST=%VALUE%"
set "WHERE=Plik ustawien %SETTINGS%: "
:setting_next_option
if defined REFUSED goto :eof
if not defined REST goto :eof
set "ARG="
set "NEXT="
for /f "tokens=1*" %%A in ("%REST%") do (
  set "ARG=%%A"
  set "REST=%%B"
)
if not defined ARG goto :eof
if defined REST for /f "tokens=1" %%A in ("%REST%") do set "NEXT=%%A"
call :option
if not defined TOOK_NEXT goto setting_next_option
set "ARG="
for /f "tokens=1*" %%A in ("%REST%") do (
  set "ARG=%%A"
  set "REST=%%B"
)
goto setting_next_option

:log_place
rem A log named with a full path is written there; a bare name, as it always
rem was, in the invoice's folder. A name with a folder but no drive is
rem refused rather than guessed at, and so is the invoice file itself, which
rem a line added would spoil.
set "VALUE=%LOG_NAME%"
call :full_path
if defined FULL_PATH (
  set "LOG=%LOG_NAME%"
  goto log_folder
)
set "BARE=%LOG_NAME:\=%"
set "BARE=%BARE:/=%"
set "BARE=%BARE::=%"
if not "%BARE%"=="%LOG_NAME%" goto log_not_bare
for %%F in ("%INVOICE%") do set "LOG=%%~dpF%LOG_NAME%"
:log_folder
if /i "%LOG%"=="%INVOICE%" (
  if not defined REFUSED set "REFUSED=Dziennik %LOG% to plik faktury"
  set "LOG="
  goto :eof
)
for %%F in ("%LOG%") do set "LOG_FOLDER=%%~dpF"
if not exist "%LOG_FOLDER%" (
  if not defined REFUSED set "REFUSED=Brak folderu dziennika %LOG_FOLDER%"
  set "LOG="
)
goto :eof

:log_not_bare
if defined REFUSED goto :eof
set "REFUSED=Dziennik %LOG_NAME%: podaj pelna sciezke"
set "REFUSED=%REFUSED% (C:\... albo \\serwer\...) albo sama nazwe pliku"
goto :eof

:full_path
rem Whether VALUE starts with a drive (C:\) or names a share (\\server\).
set "FULL_PATH="
if "%VALUE:~1,2%"==":\" set "FULL_PATH=1"
if "%VALUE:~0,2%"=="\\" set "FULL_PATH=1"
goto :eof

:code_page_utf8
if not defined CODE_PAGE (
  for /f "tokens=2 delims=:" %%C in ('chcp') do (
    for /f "tokens=1 delims=. " %%P in ("%%C") do set "CODE_PAGE=%%P"
  )
)
chcp 65001 >nul 2>&1
goto :eof

:code_page_back
if defined CODE_PAGE chcp %CODE_PAGE% >nul 2>&1
goto :eof
