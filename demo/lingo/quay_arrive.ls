-- The first frame: the keeper's note asks for the cat's name.
on enterFrame
  pointAt [14]
end

on exitFrame
  go to the frame
end
