on mouseUp
  if gHasLamp then exit
  if gPlankPlaced then
    set gHasLamp = TRUE
    set the visible of sprite 9 to FALSE
    set the locH of sprite 12 to 530
    puppetSound 2, "chime"
    say(gCatName & " found the lamp and put it in the satchel. Back to the quay!")
  else
    puppetSound 2, "meow"
    say("The water is too wide for a cat. Is there something to cross with?")
  end if
end
