@echo off
start "" "%~dp0orvanta.exe"
