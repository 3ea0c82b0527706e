-- The rocky cove: the lamp lies on the far rock, and only a plank can bridge the water.
on startMovie
  puppetSprite 6, TRUE
  puppetSprite 9, TRUE
  puppetSprite 12, TRUE
  set actors = []
  add actors, new(script "Drifter", 8, 2, 40, 230, ["crabA", "crabB"], FALSE)
  set the actorList = actors
  pointAt [6, 9, 10, 12, 13]
  if gPlankPlaced then layPlank
  if gHasLamp then
    set the visible of sprite 9 to FALSE
    set the locH of sprite 12 to 530
    say("The cove is quiet now. Time to go back to the quay.")
  else
    say("There is the lamp, on the far rock! But the water is too wide to jump.")
  end if
end

on stopMovie
  stopActors
end

on layPlank
  set gPlankPlaced = TRUE
  set the locH of sprite 6 to 320
  set the cursor of sprite 6 to 0
end
