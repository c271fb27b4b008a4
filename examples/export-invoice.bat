@echo off
rem Exports the invoice that the sales program has just written into its folder.
rem The sales program or a scheduled task calls this file; its exit code is the
rem export's: 0 when the invoice file is whole, 1 when nothing was written.
rem Usage: export-invoice.bat [tables folder] [invoice file]
rem Without arguments it takes the two folders set below: change them to yours.
setlocal
set TABLES=C:\Sprzedaz\Eksport
set INVOICE=C:\Import\faktura.txt
if not "%~1"=="" set TABLES=%~1
if not "%~2"=="" set INVOICE=%~2

rem The tables are read from the current folder; the program lies beside this file.
cd /d "%TABLES%"
if %ERRORLEVEL% neq 0 exit /b 1
"%~dp0invoice-export.exe" "%INVOICE%"
if %ERRORLEVEL% neq 0 (
  echo Faktura nie zostala wyeksportowana do %INVOICE% 1>&2
  exit /b 1
)
echo Faktura zapisana w %INVOICE%
exit /b 0
