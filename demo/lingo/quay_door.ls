on mouseUp
  if gHasLamp then
    puppetTransition 24, 2
    go to movie "lighthouse"
  else
    say("The lamp room is empty. " & gCatName & " must find the lamp first!")
  end if
end
