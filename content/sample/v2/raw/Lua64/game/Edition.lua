-- What this content version brings; a patch replaces this file.
-- Version 2: the lobby gains the news board (a new scene bundle).
GameVersion = "2"
-- Scenes the lobby is built from: the first replaces the login screen, the
-- others are added to it.
LobbyScenes = { "LobbyScreen", "NewsBoard" }
