on exitFrame
  go to the frame
end

on mouseUp
  say("Waves splash between the rocks.")
end
