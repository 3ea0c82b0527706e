on exitFrame
  go to the frame
end
