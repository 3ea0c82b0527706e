-- The title screen. A click (or a key) starts the story: the player sees the SkipIntro
-- mouse-down script and goes on to the intro; the handler is there for a player that runs the
-- script instead.
on startMovie
  set gCatName = "Mog"
  set gHasLamp = FALSE
  set gPlankPlaced = FALSE
  stopActors
  cursor 0
  set the mouseDownScript to "SkipIntro"
end

on SkipIntro
  set the mouseDownScript to EMPTY
  go to movie "INTRO"
end
